// The contract between the program (`pricelet`, in the notification area) and
// its window process (`pricelet-window`, the window and the web engine): every
// message either sends, as a type, with its one text form. A message is one JSON
// object on one line; "op" names it, the other members carry its fields. The
// program hands the window process its end of a socket pair at descriptor
// kChannelDescriptor, and the window program itself at kProgramDescriptor.
//
// Both ends receive through std::visit over the variant of what they may be
// sent, with a handler for each message and none for "anything else": a message
// added here does not compile until each end handles it. A line that is not a
// message of the receiving end (not JSON, an unknown "op", a field missing or of
// another type) is refused with the reason, never taken in part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pricelet::window_protocol {

// Raised whenever a message, a field or a meaning changes: the window process
// refuses a program that speaks another.
inline constexpr int kVersion = 1;
// The build the two halves come from: a window program of another build is
// refused even when it speaks the same version.
std::string_view BuildIdentity();

// Where the window process finds its end of the channel, and the file it was
// started from (the program runs the window program it opened at its own start;
// the process closes this descriptor first thing).
inline constexpr int kChannelDescriptor = 3;
inline constexpr int kProgramDescriptor = 4;

// A line longer than any message could be ends the channel. A page copy with
// every element of a large page is well under this.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024 * 1024;

// [left, top, width, height] on the wire.
struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rectangle&) const = default;
};

// Where the window stands and how large its client area is. Without a
// position the window keeps its place; `client` places the client area's
// corner rather than the frame's (a window not yet framed does not know the
// frame the window manager will add). A size of zero keeps the size.
struct Placement {
    int width = 0;
    int height = 0;
    struct Position {
        int left = 0;
        int top = 0;
        bool operator==(const Position&) const = default;
    };
    std::optional<Position> position;
    bool client = false;
    bool operator==(const Placement&) const = default;
};

// Program to window process.
// First, before the window is made: who speaks, and where the window stands.
struct Begin {
    int version = kVersion;
    std::string build;
    std::optional<Placement> place;
    bool operator==(const Begin&) const = default;
};
struct Load {
    std::string url;
    bool operator==(const Load&) const = default;
};
// A script run in the page script's world, after every script asked before it.
struct Run {
    std::string script;
    bool operator==(const Run&) const = default;
};
struct Place {
    Placement placement;
    bool operator==(const Place&) const = default;
};
struct Show {  // the window appears
    bool operator==(const Show&) const = default;
};
struct Hide {
    bool operator==(const Hide&) const = default;
};
struct Front {  // raised and activated
    bool operator==(const Front&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};

// Window process to program.
// Before the engine leaves its page, for the main frame or a frame inside it.
struct Navigation {
    std::string url;
    bool main = false;
    bool operator==(const Navigation&) const = default;
};
struct Loaded {
    bool ok = false;
    std::string url;
    bool operator==(const Loaded&) const = default;
};
// A message of the page script.
struct Report {
    std::string message;
    bool operator==(const Report&) const = default;
};
// The screen the window is on, when the desktop names one.
struct ScreenView {
    Rectangle screen;
    Rectangle workArea;
    std::string name;
    double dpiX = 96.0;
    double dpiY = 96.0;
    bool operator==(const ScreenView&) const = default;
};
// The window as the desktop shows it, after every change.
struct State {
    bool visible = false;
    bool minimized = false;
    bool exposed = false;
    Rectangle frame;
    Rectangle client;
    std::optional<ScreenView> screen;
    bool operator==(const State&) const = default;
};
// The user's close button or Alt+F4.
struct Close {
    bool operator==(const Close&) const = default;
};
// A page's request to another user's listener on loopback, refused.
struct Foreign {
    int port = 0;
    std::string address;  // host:port as the kernel lists it
    std::uint32_t uid = 0;
    bool operator==(const Foreign&) const = default;
};
// The window process refuses a program of another version or build, and says
// its own before it ends.
struct Mismatch {
    int version = kVersion;
    std::string build;
    bool operator==(const Mismatch&) const = default;
};

using ToWindow = std::variant<Begin, Load, Run, Place, Show, Hide, Front, Quit>;
using ToProgram = std::variant<Navigation, Loaded, Report, State, Close, Foreign, Mismatch>;

// The "op" of a message.
std::string_view OpOf(const ToWindow& message);
std::string_view OpOf(const ToProgram& message);

// One line, without its line end.
std::string Encode(const ToWindow& message);
std::string Encode(const ToProgram& message);

// A received line: the message, or why it was refused.
template <typename Message>
struct Decoded {
    std::optional<Message> message;
    std::string refusal;
};
Decoded<ToWindow> DecodeToWindow(std::string_view line);
Decoded<ToProgram> DecodeToProgram(std::string_view line);

// The begin the window process accepts: the version and build of its own.
bool SpeaksOurs(const Begin& begin);

// "address:port" as the kernel lists a listener: the port, 0 when none is there.
int PortOf(std::string_view address);

// The handlers of one std::visit, one for each message.
template <typename... Handler>
struct Handlers : Handler... {
    using Handler::operator()...;
};
template <typename... Handler>
Handlers(Handler...) -> Handlers<Handler...>;

// Lines out of a byte stream, in order, each at most kMaxLineBytes (or the cap
// given). Each byte is looked at once however the stream is cut into reads:
// the search for a line end resumes where the last one stopped.
class LineFramer {
  public:
    explicit LineFramer(std::size_t maxLineBytes = kMaxLineBytes) : maxLineBytes(maxLineBytes) {}

    // Takes bytes in; false once a line has grown past the cap (nothing more is
    // taken then).
    bool Append(std::string_view bytes);
    // The next whole line, without its end; nothing when none is complete.
    std::optional<std::string> Next();
    bool HasLine();
    bool Overflowed() const { return overflowed; }
    // Bytes held: a line not yet complete and lines not yet taken.
    std::size_t Held() const { return buffer.size() - start; }
    // How many more bytes may be taken before a line in progress would exceed
    // the cap; a reader reads no more than this.
    std::size_t Room() const;
    // Bytes looked at for a line end since the start: the framing's work.
    std::size_t BytesScanned() const { return scanned; }

  private:
    // Finds the next line end from `searchFrom`; npos when none yet.
    std::size_t FindEnd();

    std::size_t maxLineBytes;
    std::string buffer;
    std::size_t start = 0;       // first byte not yet taken
    std::size_t searchFrom = 0;  // bytes before this hold no line end past `start`
    std::size_t scanned = 0;
    bool overflowed = false;
};

}  // namespace pricelet::window_protocol
