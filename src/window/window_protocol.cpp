/*
 * Encodes and decodes the line protocol between the program and its window process: one JSON
 * object per line, with an "op" member naming the message. Encode builds each message with a
 * Writer, first writing the op taken from OpOf and then the alternative's own fields.
 * DecodeToWindow and DecodeToProgram parse a line with Open, branch on the op, and read fields
 * through a Reader that keeps only the first problem it meets; Finish turns that problem into the
 * Decoded refusal. LineFramer cuts the incoming byte stream into such lines under a byte cap.
 * PortOf reads a port from an address text, and SpeaksOurs compares a Begin with this build's
 * version and identity.
 */
#include "window/window_protocol.h"

#include <picojson.h>

#include <cmath>
#include <limits>

#include "desktop/build_identity.h"
#include "market/json_text.h"

namespace pricelet::window_protocol {

namespace {

// Every name on the wire, once.
namespace op {
// Each name serves both OpOf when writing and the decoders when comparing, so renaming one changes
// both sides at once.
constexpr const char* kBegin = "begin";
constexpr const char* kLoad = "load";
constexpr const char* kRun = "run";
constexpr const char* kPlace = "place";
constexpr const char* kShow = "show";
constexpr const char* kHide = "hide";
constexpr const char* kFront = "front";
constexpr const char* kQuit = "quit";
constexpr const char* kNavigation = "navigation";
constexpr const char* kLoaded = "loaded";
constexpr const char* kReport = "report";
constexpr const char* kState = "state";
constexpr const char* kClose = "close";
constexpr const char* kForeign = "foreign";
constexpr const char* kMismatch = "mismatch";
}  // namespace op

namespace field {
// A Placement's width, height, left, top and client sit at the same level as the fields around
// them, or inside "place" for Begin.
constexpr const char* kOp = "op";
constexpr const char* kVersion = "version";
constexpr const char* kBuild = "build";
constexpr const char* kPlace = "place";
constexpr const char* kUrl = "url";
constexpr const char* kScript = "script";
constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";
constexpr const char* kLeft = "left";
constexpr const char* kTop = "top";
constexpr const char* kClient = "client";
constexpr const char* kMain = "main";
constexpr const char* kOk = "ok";
constexpr const char* kMessage = "message";
constexpr const char* kVisible = "visible";
constexpr const char* kMinimized = "minimized";
constexpr const char* kExposed = "exposed";
constexpr const char* kFrame = "frame";
constexpr const char* kScreen = "screen";
constexpr const char* kWorkArea = "workArea";
constexpr const char* kScreenName = "screenName";
constexpr const char* kDpiX = "dpiX";
constexpr const char* kDpiY = "dpiY";
constexpr const char* kPort = "port";
constexpr const char* kAddress = "address";
constexpr const char* kUid = "uid";
}  // namespace field

// ---- Writing ----

class Writer {
  public:
    // The unnamed form builds a nested object with no op, such as Begin's placement.
    Writer() = default;
    explicit Writer(std::string_view name) {
        // picojson::object is a std::map, so members come out ordered by name, not in the order
        // they were put.
        members[field::kOp] = picojson::value(std::string(name));
    }
    Writer& Put(const char* name, const std::string& text) {
        members[name] = picojson::value(text);
        return *this;
    }
    Writer& Put(const char* name, bool flag) {
        members[name] = picojson::value(flag);
        return *this;
    }
    Writer& Put(const char* name, double number) {
        members[name] = picojson::value(number);
        return *this;
    }
    // A Rectangle travels as a four-number array in the order left, top, width, height, which is
    // the order Reader::Rect expects.
    Writer& Put(const char* name, const Rectangle& rect) {
        members[name] =
            picojson::value(picojson::array{picojson::value(static_cast<double>(rect.left)),
                                            picojson::value(static_cast<double>(rect.top)),
                                            picojson::value(static_cast<double>(rect.width)),
                                            picojson::value(static_cast<double>(rect.height))});
        return *this;
    }
    Writer& PutPlacement(const Placement& placement) {
        Put(field::kWidth, static_cast<double>(placement.width));
        Put(field::kHeight, static_cast<double>(placement.height));
        // left and top are written only with a position, and client only when true; the reader
        // takes a missing client as false.
        if (placement.position) {
            Put(field::kLeft, static_cast<double>(placement.position->left));
            Put(field::kTop, static_cast<double>(placement.position->top));
        }
        if (placement.client) {
            Put(field::kClient, true);
        }
        return *this;
    }
    Writer& PutObject(const char* name, const Writer& inner) {
        members[name] = picojson::value(inner.members);
        return *this;
    }
    // serialize() without prettifying gives a single line with control characters inside strings
    // escaped, so the text holds no raw newline for LineFramer to split on.
    std::string Line() const { return picojson::value(members).serialize(); }

  private:
    picojson::object members;
};

// ---- Reading ----

// The members of one object; the first field missing or of another type is
// the refusal.
class Reader {
  public:
    // The Reader holds a reference, so the object it reads must outlive it; that is why Opened
    // keeps the parsed document.
    explicit Reader(const picojson::object& members) : members(members) {}

    const std::string& Refusal() const { return refusal; }
    bool Good() const { return refusal.empty(); }

    bool Has(const char* name) const { return members.count(name) != 0; }

    // On failure each reader returns a default (empty, false or 0), and the caller checks Good()
    // once after all reads instead of after each one.
    std::string Text(const char* name) {
        const picojson::value* value = Find(name, "a string");
        if (value == nullptr || !value->is<std::string>()) {
            Refuse(name, "a string");
            return {};
        }
        return value->get<std::string>();
    }
    bool Flag(const char* name) {
        const picojson::value* value = Find(name, "true or false");
        if (value == nullptr || !value->is<bool>()) {
            Refuse(name, "true or false");
            return false;
        }
        return value->get<bool>();
    }
    // A missing member gives false without a refusal, but a present member of another type still
    // refuses.
    bool OptionalFlag(const char* name) { return Has(name) ? Flag(name) : false; }
    double Number(const char* name) {
        const picojson::value* value = Find(name, "a number");
        if (value == nullptr || !value->is<double>()) {
            Refuse(name, "a number");
            return 0;
        }
        return value->get<double>();
    }
    // Find records a missing member. A present value that is fractional or outside Integer's
    // range, such as 2.5, or -1 for std::uint32_t, is refused here.
    template <typename Integer>
    Integer Whole(const char* name) {
        const picojson::value* value = Find(name, "a whole number");
        if (value == nullptr) {
            return 0;
        }
        Integer result = 0;
        if (!WholeOf<Integer>(*value, result)) {
            Refuse(name, "a whole number in range");
        }
        return result;
    }
    // Needs an array of exactly four whole numbers that fit in int. On refusal the partly filled
    // rectangle is still returned, and Finish discards it.
    Rectangle Rect(const char* name) {
        const picojson::value* value = Find(name, "[left, top, width, height]");
        if (value == nullptr) {
            return {};
        }
        if (!value->is<picojson::array>() || value->get<picojson::array>().size() != 4) {
            Refuse(name, "[left, top, width, height]");
            return {};
        }
        const picojson::array& items = value->get<picojson::array>();
        Rectangle rect;
        if (!WholeOf<int>(items[0], rect.left) || !WholeOf<int>(items[1], rect.top) ||
            !WholeOf<int>(items[2], rect.width) || !WholeOf<int>(items[3], rect.height)) {
            Refuse(name, "[left, top, width, height] of whole numbers");
        }
        return rect;
    }
    // The nested Reader keeps its own refusal; the caller brings that refusal up with Take.
    std::optional<Reader> Object(const char* name) {
        const picojson::value* value = Find(name, "an object");
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is<picojson::object>()) {
            Refuse(name, "an object");
            return std::nullopt;
        }
        return Reader(value->get<picojson::object>());
    }
    // Either left or top alone starts a position, and then both are required:
    // {"width":1,"height":2,"left":3} is refused for its missing top.
    Placement PlacementOf() {
        Placement placement;
        placement.width = Whole<int>(field::kWidth);
        placement.height = Whole<int>(field::kHeight);
        if (Has(field::kLeft) || Has(field::kTop)) {
            placement.position =
                Placement::Position{Whole<int>(field::kLeft), Whole<int>(field::kTop)};
        }
        placement.client = OptionalFlag(field::kClient);
        return placement;
    }
    // Prefixes the inner refusal with the member's name, giving for example "place.width: missing,
    // a whole number expected", unless this reader has already refused.
    void Take(const Reader& inner, const char* name) {
        if (!inner.Good() && Good()) {
            refusal = std::string(name) + "." + inner.refusal;
        }
    }

  private:
    // The negated test also refuses NaN. The bounds are exact in a double for int and
    // std::uint32_t, the two types used here.
    template <typename Integer>
    static bool WholeOf(const picojson::value& value, Integer& result) {
        if (!value.is<double>()) {
            return false;
        }
        const double number = value.get<double>();
        if (!(number >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
              number <= static_cast<double>(std::numeric_limits<Integer>::max())) ||
            std::trunc(number) != number) {
            return false;
        }
        result = static_cast<Integer>(number);
        return true;
    }
    // Once a refusal is set, every later Find returns nullptr without looking, so the first
    // problem is the one reported and later reads fall back to their defaults.
    const picojson::value* Find(const char* name, const char* what) {
        if (!Good()) {
            return nullptr;
        }
        const auto found = members.find(name);
        if (found == members.end()) {
            refusal = std::string(name) + ": missing, " + what + " expected";
            return nullptr;
        }
        return &found->second;
    }
    // Never overwrites an earlier refusal, so when Find has already reported a member as missing,
    // the type message is dropped.
    void Refuse(const char* name, const char* what) {
        if (Good()) {
            refusal = std::string(name) + ": " + what + " expected";
        }
    }

    const picojson::object& members;
    std::string refusal;
};

// The object of a line and its "op"; the refusal when there is none.
struct Opened {
    // Kept alongside op and refusal so that the Reader built from it stays valid for the whole
    // decode.
    picojson::value document;
    std::string op;
    std::string refusal;
};

// Checks three things in order: the line must parse, the parsed value must be an object, and the
// object must hold a string "op". When refusal stays empty, the document is an object.
Opened Open(std::string_view line) {
    Opened opened;
    if (!ParseJsonText(line, opened.document)) {
        opened.refusal = "not JSON";
    } else if (!opened.document.is<picojson::object>()) {
        opened.refusal = "not an object";
    } else {
        const picojson::object& members = opened.document.get<picojson::object>();
        const auto found = members.find(field::kOp);
        if (found == members.end() || !found->second.is<std::string>()) {
            opened.refusal = "no op";
        } else {
            opened.op = found->second.get<std::string>();
        }
    }
    return opened;
}

// A message's arguments are built before the body runs, so every field has been read when the
// refusal is checked. A refused begin reads, for example, "begin: place.width: missing, a whole
// number expected".
template <typename Message>
Decoded<Message> Finish(Reader& reader, Message message, const std::string& op) {
    if (!reader.Good()) {
        return {std::nullopt, op + ": " + reader.Refusal()};
    }
    return {std::move(message), {}};
}

}  // namespace

// The call is qualified because inside window_protocol the unqualified name would find this
// function itself.
std::string_view BuildIdentity() {
    return pricelet::BuildIdentity();
}

// One lambda per alternative maps a message to its wire name; the decoders compare against the
// same constants.
std::string_view OpOf(const ToWindow& message) {
    return std::visit(Handlers{
                          [](const Begin&) { return op::kBegin; },
                          [](const Load&) { return op::kLoad; },
                          [](const Run&) { return op::kRun; },
                          [](const Place&) { return op::kPlace; },
                          [](const Show&) { return op::kShow; },
                          [](const Hide&) { return op::kHide; },
                          [](const Front&) { return op::kFront; },
                          [](const Quit&) { return op::kQuit; },
                      },
                      message);
}

std::string_view OpOf(const ToProgram& message) {
    return std::visit(Handlers{
                          [](const Navigation&) { return op::kNavigation; },
                          [](const Loaded&) { return op::kLoaded; },
                          [](const Report&) { return op::kReport; },
                          [](const State&) { return op::kState; },
                          [](const Close&) { return op::kClose; },
                          [](const Foreign&) { return op::kForeign; },
                          [](const Mismatch&) { return op::kMismatch; },
                      },
                      message);
}

std::string Encode(const ToWindow& message) {
    // The writer starts with the op, so every line carries one; Show, Hide, Front and Quit carry
    // nothing else.
    Writer writer(OpOf(message));
    std::visit(Handlers{
                   [&](const Begin& begin) {
                       writer.Put(field::kVersion, static_cast<double>(begin.version))
                           .Put(field::kBuild, begin.build);
                       // The placement goes into a nested "place" object only when Begin has one,
                       // and the decoder takes a missing "place" as none.
                       if (begin.place) {
                           writer.PutObject(field::kPlace, Writer().PutPlacement(*begin.place));
                       }
                   },
                   [&](const Load& load) { writer.Put(field::kUrl, load.url); },
                   [&](const Run& run) { writer.Put(field::kScript, run.script); },
                   [&](const Place& place) { writer.PutPlacement(place.placement); },
                   [](const Show&) {},
                   [](const Hide&) {},
                   [](const Front&) {},
                   [](const Quit&) {},
               },
               message);
    return writer.Line();
}

std::string Encode(const ToProgram& message) {
    Writer writer(OpOf(message));
    std::visit(Handlers{
                   [&](const Navigation& navigation) {
                       writer.Put(field::kUrl, navigation.url).Put(field::kMain, navigation.main);
                   },
                   [&](const Loaded& loaded) {
                       writer.Put(field::kOk, loaded.ok).Put(field::kUrl, loaded.url);
                   },
                   [&](const Report& report) { writer.Put(field::kMessage, report.message); },
                   [&](const State& state) {
                       writer.Put(field::kVisible, state.visible)
                           .Put(field::kMinimized, state.minimized)
                           .Put(field::kExposed, state.exposed)
                           .Put(field::kFrame, state.frame)
                           .Put(field::kClient, state.client);
                       // The screen's fields sit at the top level, not nested, and the decoder
                       // reads the presence of "screen" as the sign that the rest follow.
                       if (state.screen) {
                           writer.Put(field::kScreen, state.screen->screen)
                               .Put(field::kWorkArea, state.screen->workArea)
                               .Put(field::kScreenName, state.screen->name)
                               .Put(field::kDpiX, state.screen->dpiX)
                               .Put(field::kDpiY, state.screen->dpiY);
                       }
                   },
                   [](const Close&) {},
                   [&](const Foreign& foreign) {
                       // port and uid go out as doubles; a std::uint32_t uid is exact in a double,
                       // and the decoder checks that both are whole and in range.
                       writer.Put(field::kPort, static_cast<double>(foreign.port))
                           .Put(field::kAddress, foreign.address)
                           .Put(field::kUid, static_cast<double>(foreign.uid));
                   },
                   [&](const Mismatch& mismatch) {
                       writer.Put(field::kVersion, static_cast<double>(mismatch.version))
                           .Put(field::kBuild, mismatch.build);
                   },
               },
               message);
    return writer.Line();
}

// Members that the op does not read are ignored, and the ops without fields return at once,
// whatever else the object holds.
Decoded<ToWindow> DecodeToWindow(std::string_view line) {
    const Opened opened = Open(line);
    if (!opened.refusal.empty()) {
        return {std::nullopt, opened.refusal};
    }
    Reader reader(opened.document.get<picojson::object>());
    const std::string& name = opened.op;
    if (name == op::kBegin) {
        Begin begin;
        begin.version = reader.Whole<int>(field::kVersion);
        begin.build = reader.Text(field::kBuild);
        // A "place" that is present but not an object makes Object() refuse and return nothing,
        // and that refusal stays on the outer reader.
        if (auto place = reader.Has(field::kPlace) ? reader.Object(field::kPlace) : std::nullopt) {
            begin.place = place->PlacementOf();
            reader.Take(*place, field::kPlace);
        }
        return Finish<ToWindow>(reader, begin, name);
    }
    if (name == op::kLoad) {
        return Finish<ToWindow>(reader, Load{reader.Text(field::kUrl)}, name);
    }
    if (name == op::kRun) {
        return Finish<ToWindow>(reader, Run{reader.Text(field::kScript)}, name);
    }
    if (name == op::kPlace) {
        return Finish<ToWindow>(reader, Place{reader.PlacementOf()}, name);
    }
    if (name == op::kShow) {
        return {Show{}, {}};
    }
    if (name == op::kHide) {
        return {Hide{}, {}};
    }
    if (name == op::kFront) {
        return {Front{}, {}};
    }
    if (name == op::kQuit) {
        return {Quit{}, {}};
    }
    // At most 64 characters of an unknown op are echoed in the refusal.
    return {std::nullopt, "unknown op \"" + name.substr(0, 64) + "\""};
}

Decoded<ToProgram> DecodeToProgram(std::string_view line) {
    const Opened opened = Open(line);
    if (!opened.refusal.empty()) {
        return {std::nullopt, opened.refusal};
    }
    Reader reader(opened.document.get<picojson::object>());
    const std::string& name = opened.op;
    if (name == op::kNavigation) {
        Navigation navigation;
        navigation.url = reader.Text(field::kUrl);
        navigation.main = reader.Flag(field::kMain);
        return Finish<ToProgram>(reader, navigation, name);
    }
    if (name == op::kLoaded) {
        Loaded loaded;
        loaded.ok = reader.Flag(field::kOk);
        loaded.url = reader.Text(field::kUrl);
        return Finish<ToProgram>(reader, loaded, name);
    }
    if (name == op::kReport) {
        return Finish<ToProgram>(reader, Report{reader.Text(field::kMessage)}, name);
    }
    if (name == op::kState) {
        State state;
        // All five of these are required, so a missing one refuses the whole state.
        state.visible = reader.Flag(field::kVisible);
        state.minimized = reader.Flag(field::kMinimized);
        state.exposed = reader.Flag(field::kExposed);
        state.frame = reader.Rect(field::kFrame);
        state.client = reader.Rect(field::kClient);
        // With "screen" present, "workArea" is required as well. The name and both resolutions
        // keep a default ScreenView's values when absent.
        if (reader.Has(field::kScreen)) {
            ScreenView screen;
            screen.screen = reader.Rect(field::kScreen);
            screen.workArea = reader.Rect(field::kWorkArea);
            // A screen Qt names nothing or knows no resolution of still counts.
            if (reader.Has(field::kScreenName)) {
                screen.name = reader.Text(field::kScreenName);
            }
            if (reader.Has(field::kDpiX)) {
                screen.dpiX = reader.Number(field::kDpiX);
            }
            if (reader.Has(field::kDpiY)) {
                screen.dpiY = reader.Number(field::kDpiY);
            }
            state.screen = screen;
        }
        return Finish<ToProgram>(reader, state, name);
    }
    if (name == op::kClose) {
        return {Close{}, {}};
    }
    if (name == op::kForeign) {
        Foreign foreign;
        foreign.port = reader.Whole<int>(field::kPort);
        foreign.address = reader.Text(field::kAddress);
        // uid is refused when it is negative or above std::uint32_t's maximum.
        foreign.uid = reader.Whole<std::uint32_t>(field::kUid);
        return Finish<ToProgram>(reader, foreign, name);
    }
    if (name == op::kMismatch) {
        Mismatch mismatch;
        mismatch.version = reader.Whole<int>(field::kVersion);
        mismatch.build = reader.Text(field::kBuild);
        return Finish<ToProgram>(reader, mismatch, name);
    }
    return {std::nullopt, "unknown op \"" + name.substr(0, 64) + "\""};
}

// Both must match: the same protocol version from another build identity still fails.
bool SpeaksOurs(const Begin& begin) {
    return begin.version == kVersion && begin.build == BuildIdentity();
}

// Uses the last colon, so "[::1]:8080" gives 8080. Returns 0 when there is no colon, nothing after
// it, a non-digit, or a value above 65535. That limit is checked after each digit, so port never
// overflows; "h:0080" gives 80.
int PortOf(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size()) {
        return 0;
    }
    int port = 0;
    for (const char c : address.substr(colon + 1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        port = port * 10 + (c - '0');
        if (port > 65535) {
            return 0;
        }
    }
    return port;
}

bool LineFramer::Append(std::string_view bytes) {
    // Once overflowed is set, no method here clears it, and each of them refuses from then on.
    if (overflowed) {
        return false;
    }
    // What was taken is dropped once it is at least half of what is held, so
    // each byte is moved a bounded number of times.
    if (start > 0 && start >= buffer.size() / 2) {
        // With 100 bytes held and start at 60, the 60 taken bytes are erased and searchFrom moves
        // back by 60, so it still points at the same byte.
        buffer.erase(0, start);
        searchFrom -= start;
        start = 0;
    }
    buffer.append(bytes);
    // The cap is checked here only while no newline waits; with a whole line held, a long tail is
    // caught later by Next. With a cap of 10, "abc\n" plus 20 more bytes is accepted, Next returns
    // "abc", and the following Next sets overflowed.
    if (FindEnd() == std::string::npos && buffer.size() - start > maxLineBytes) {
        overflowed = true;
        return false;
    }
    return true;
}

// Searches only from searchFrom, so scanned bytes are not searched again. It stops on the newline
// without passing it, so repeated calls return the same end and add nothing to scanned.
std::size_t LineFramer::FindEnd() {
    const std::size_t end = buffer.find('\n', searchFrom);
    const std::size_t stop = end == std::string::npos ? buffer.size() : end;
    scanned += stop - searchFrom;
    searchFrom = stop;
    return end;
}

bool LineFramer::HasLine() {
    return !overflowed && FindEnd() != std::string::npos;
}

std::optional<std::string> LineFramer::Next() {
    if (overflowed) {
        return std::nullopt;
    }
    const std::size_t end = FindEnd();
    if (end == std::string::npos) {
        overflowed = buffer.size() - start > maxLineBytes;
        return std::nullopt;
    }
    // A line is refused when it is longer than the cap, even after its newline has arrived.
    if (end - start > maxLineBytes) {
        overflowed = true;
        return std::nullopt;
    }
    // The newline is dropped, but a '\r' before it stays in the line.
    std::string line = buffer.substr(start, end - start);
    start = end + 1;
    searchFrom = start;
    // When everything held has been taken, the buffer is emptied at once instead of waiting for
    // Append's compaction.
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
        searchFrom = 0;
    }
    return line;
}

std::size_t LineFramer::Room() const {
    if (overflowed) {
        return 0;
    }
    // Read while no whole line waits, so what is held is the line in progress:
    // one byte past the cap tells that it is too long.
    const std::size_t held = buffer.size() - start;
    // With a cap of 100 and 40 bytes held, 61 bytes may be read, which reaches one byte past the
    // cap.
    return held > maxLineBytes ? 0 : maxLineBytes + 1 - held;
}

}  // namespace pricelet::window_protocol
