// The contract between the program and its window process, without Qt: each
// message read back as it was written, the text both ends agree on, what is
// refused and why, and lines cut out of a stream however it was read.
#include "window/window_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pricelet::window_protocol {
namespace {

// Every kind of message in each direction must survive Encode then decoding unchanged, stay on one
// line, and be refused by the decoder of the other direction.
TEST(WindowProtocol, EveryMessageReadsBackAsItWasWritten) {
    // Covers the optional parts: Begin with and without a placement, Place with a negative
    // position and with none, a URL with quotes and raw bytes, and a script holding both a real
    // newline and an escaped one.
    const std::vector<ToWindow> toWindow = {
        Begin{kVersion, "1.6.0.1", std::nullopt},
        Begin{kVersion, "1.6.0.1", Placement{300, 200, Placement::Position{-5, 125}, true}},
        Load{"https://vendor.invalid/cdbpi_btcusd_1501.php?x=\"1\"&y=\xE6\x97\xA5"},
        window_protocol::Run{"document.title = 'a\\nb';\n"},
        Place{Placement{480, 320, std::nullopt, false}},
        Place{Placement{0, 0, Placement::Position{-1, 0}, false}},
        Show{},
        Hide{},
        Front{},
        Quit{},
    };
    for (const ToWindow& message : toWindow) {
        const std::string line = Encode(message);
        SCOPED_TRACE(line);
        // A raw newline inside a field would split the message in two, so encoding must escape it.
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one message, one line";
        const auto decoded = DecodeToWindow(line);
        ASSERT_TRUE(decoded.message) << decoded.refusal;
        EXPECT_EQ(*decoded.message, message);
        // The same line must mean nothing to the decoder of the other direction.
        EXPECT_FALSE(DecodeToProgram(line).message) << "not a message of the other way";
    }
    // The report carries a NUL and a DEL character, and Foreign a uid at the top of the unsigned
    // 32-bit range; both must come back unchanged.
    const std::vector<ToProgram> toProgram = {
        Navigation{"https://vendor.invalid/", true},
        Navigation{"about:blank", false},
        Loaded{false, ""},
        Report{std::string("{\"kind\":\"click\",\"id\":\"a\\u0000\"}") + '\0' + "\x7f"},
        State{true, false, true, {-1, -20, 482, 341}, {0, 0, 480, 320}, std::nullopt},
        State{false,
              true,
              false,
              {0, 0, 0, 0},
              {5, 10, 300, 200},
              ScreenView{{0, 0, 1280, 800}, {0, 27, 1280, 743}, "HDMI-1", 96, 120.5}},
        Close{},
        Foreign{18170, "127.0.0.1:18170", 4294967295u},
        Mismatch{kVersion + 1, "other build"},
    };
    for (const ToProgram& message : toProgram) {
        const std::string line = Encode(message);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one message, one line";
        const auto decoded = DecodeToProgram(line);
        ASSERT_TRUE(decoded.message) << decoded.refusal;
        EXPECT_EQ(*decoded.message, message);
        EXPECT_FALSE(DecodeToWindow(line).message) << "not a message of the other way";
    }
}

// What the other end reads: names and shapes fixed on the wire, so that a
// change of them is a change of the contract, seen here.
TEST(WindowProtocol, TheWireFormIsTheAgreedOne) {
    // Keys come out in alphabetical order with no spaces; the position becomes left and top beside
    // width and height, and the placement's trailing false does not appear.
    EXPECT_EQ(Encode(Place{Placement{480, 320, Placement::Position{-1, 0}, false}}),
              R"({"height":320,"left":-1,"op":"place","top":0,"width":480})");
    EXPECT_EQ(Encode(Foreign{18170, "127.0.0.1:18170", 65534}),
              R"({"address":"127.0.0.1:18170","op":"foreign","port":18170,"uid":65534})");
    // Rects are written as four-number arrays, and the screen view is spread into screen,
    // workArea, screenName, dpiX and dpiY at the top level.
    EXPECT_EQ(Encode(State{true,
                           false,
                           true,
                           {1, 2, 3, 4},
                           {5, 6, 7, 8},
                           ScreenView{{0, 0, 9, 9}, {0, 1, 9, 8}, "s", 96, 96}}),
              R"({"client":[5,6,7,8],"dpiX":96,"dpiY":96,"exposed":true,"frame":[1,2,3,4],)"
              R"("minimized":false,"op":"state","screen":[0,0,9,9],"screenName":"s",)"
              R"("visible":true,"workArea":[0,1,9,8]})");
    EXPECT_EQ(Encode(Quit{}), R"({"op":"quit"})");
}

TEST(WindowProtocol, ALineThatIsNoMessageIsRefusedWithItsReason) {
    struct Case {
        const char* line;
        const char* refusal;
    };
    // Refusals go from general to specific: not JSON, not an object, no string op, an op unknown
    // to this direction, then the op, the field and what was expected; a nested field is named
    // with a point, as place.width, and both 1.5 and 3e9 fail as a width.
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"op\":\"show\"", "not JSON"},
        {"[\"show\"]", "not an object"},
        {"{\"url\":\"x\"}", "no op"},
        {"{\"op\":7}", "no op"},
        {"{\"op\":\"navigation\",\"url\":\"x\",\"main\":true}", "unknown op \"navigation\""},
        {"{\"op\":\"load\"}", "load: url: missing, a string expected"},
        {"{\"op\":\"load\",\"url\":5}", "load: url: a string expected"},
        {"{\"op\":\"place\",\"width\":1.5,\"height\":2}",
         "place: width: a whole number in range expected"},
        {"{\"op\":\"place\",\"width\":3e9,\"height\":2}",
         "place: width: a whole number in range expected"},
        {"{\"op\":\"place\",\"width\":1,\"height\":2,\"left\":3}",
         "place: top: missing, a whole number expected"},
        {"{\"op\":\"begin\",\"version\":1}", "begin: build: missing, a string expected"},
        {"{\"op\":\"begin\",\"version\":1,\"build\":\"b\",\"place\":{\"width\":\"1\"}}",
         "begin: place.width: a whole number in range expected"},
        {"{\"op\":\"begin\",\"version\":1,\"build\":\"b\",\"place\":[]}",
         "begin: place: an object expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto decoded = DecodeToWindow(c.line);
        EXPECT_FALSE(decoded.message);
        EXPECT_EQ(decoded.refusal, c.refusal);
    }
    // The program's decoder checks an array's length before its element types, needs workArea once
    // screen is given, refuses a negative uid and a string for a flag, and knows no quit.
    const Case toProgram[] = {
        {R"({"op":"state","visible":true,"minimized":false,"exposed":true,"frame":[1,2,3],)"
         R"("client":[0,0,1,1]})",
         "state: frame: [left, top, width, height] expected"},
        {R"({"op":"state","visible":true,"minimized":false,"exposed":true,"frame":[1,2,3,"4"],)"
         R"("client":[0,0,1,1]})",
         "state: frame: [left, top, width, height] of whole numbers expected"},
        {R"({"op":"state","visible":true,"minimized":false,"exposed":true,"frame":[1,2,3,4],)"
         R"("client":[0,0,1,1],"screen":[0,0,1,1]})",
         "state: workArea: missing, [left, top, width, height] expected"},
        {R"({"op":"foreign","port":1,"address":"a","uid":-1})",
         "foreign: uid: a whole number in range expected"},
        {R"({"op":"loaded","ok":"yes","url":""})", "loaded: ok: true or false expected"},
        {R"({"op":"quit"})", "unknown op \"quit\""},
    };
    for (const Case& c : toProgram) {
        SCOPED_TRACE(c.line);
        const auto decoded = DecodeToProgram(c.line);
        EXPECT_FALSE(decoded.message);
        EXPECT_EQ(decoded.refusal, c.refusal);
    }
}

TEST(WindowProtocol, OnlyItsOwnVersionAndBuildAreSpokenWith) {
    // Both the protocol version and the build identity must match exactly; one extra character on
    // the build is enough to refuse.
    EXPECT_TRUE(SpeaksOurs(Begin{kVersion, std::string(BuildIdentity()), std::nullopt}));
    EXPECT_FALSE(SpeaksOurs(Begin{kVersion + 1, std::string(BuildIdentity()), std::nullopt}));
    EXPECT_FALSE(SpeaksOurs(Begin{kVersion, std::string(BuildIdentity()) + "x", std::nullopt}));
    EXPECT_FALSE(BuildIdentity().empty());
}

TEST(WindowProtocol, APortIsReadFromTheListenersAddress) {
    // The port follows the last colon, an IPv6 host in brackets included; no colon, nothing after
    // it, a value past 65535 or a letter gives 0.
    const std::pair<const char*, int> cases[] = {
        {"127.0.0.1:18170", 18170}, {"[::1]:80", 80},     {"127.0.0.1:", 0},
        {"127.0.0.1", 0},           {"1.2.3.4:65536", 0}, {"1.2.3.4:12a", 0},
    };
    for (const auto& [address, port] : cases) {
        EXPECT_EQ(PortOf(address), port) << address;
    }
}

// However the stream is cut into reads, the same lines come out, and each
// byte is looked at once: a line split over many reads costs its length, not
// its length times the reads.
TEST(LineFramer, LinesComeOutWholeHoweverTheStreamIsCut) {
    // Two lines with an empty one between them, and an unterminated three-byte tail.
    const std::string stream = "{\"op\":\"show\"}\n\n{\"op\":\"hide\"}\nabc";
    // Pieces of 1, 2, 5 and 100 bytes give the same lines; the empty line still comes out, and the
    // tail stays held without its newline.
    for (const std::size_t piece : {1u, 2u, 5u, 100u}) {
        LineFramer framer(64);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(framer.Append(std::string_view(stream).substr(at, piece)));
            // Next yields each completed line without its newline, and nothing while a line is
            // still open.
            while (auto line = framer.Next()) {
                lines.push_back(*line);
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"{\"op\":\"show\"}", "", "{\"op\":\"hide\"}"}))
            << piece;
        EXPECT_EQ(framer.Held(), 3u);
        // Each byte is scanned once, so no more bytes are scanned than the stream holds, whatever
        // the piece size.
        EXPECT_LE(framer.BytesScanned(), stream.size());
    }
}

TEST(LineFramer, ALongLineInManyReadsIsScannedOnce) {
    // Four MiB in 1 KiB pieces under the default cap: 4096 appends, none of which completes a
    // line.
    const std::size_t length = 4 * 1024 * 1024;
    LineFramer framer;
    const std::string piece(1024, 'x');
    for (std::size_t sent = 0; sent < length; sent += piece.size()) {
        ASSERT_TRUE(framer.Append(piece));
        ASSERT_FALSE(framer.Next());
    }
    ASSERT_TRUE(framer.Append("\n"));
    const auto line = framer.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), length);
    // Plus one for the newline: bytes held from earlier appends are not rescanned.
    EXPECT_LE(framer.BytesScanned(), length + 1);
}

TEST(LineFramer, ALineBeyondTheCapEndsTheStream) {
    struct Case {
        std::vector<std::string> reads;
        bool overflows;
        std::vector<std::string> lines;
    };
    // With a cap of 8 an 8-byte line passes; a ninth byte overflows whether or not its newline has
    // come, even across reads, while lines completed before it still come out, and a trailing b
    // after a full-cap line is only held.
    const Case cases[] = {
        {{"12345678\n"}, false, {"12345678"}},
        {{"123456789\n"}, true, {}},
        {{"1234", "56789"}, true, {}},
        {{"a\n123456789"}, true, {"a"}},
        {{"a\n12345678", "\nb"}, false, {"a", "12345678"}},
    };
    for (const Case& c : cases) {
        LineFramer framer(8);
        std::vector<std::string> lines;
        bool ok = true;
        for (const std::string& read : c.reads) {
            // Append is evaluated first, so every read is offered even after a refusal.
            ok = framer.Append(read) && ok;
            while (auto line = framer.Next()) {
                lines.push_back(*line);
            }
        }
        EXPECT_EQ(framer.Overflowed(), c.overflows) << c.reads.front();
        EXPECT_EQ(lines, c.lines) << c.reads.front();
        // Once overflowed the framer stays shut: no room, no more appends, no more lines.
        if (c.overflows) {
            EXPECT_EQ(framer.Room(), 0u);
            EXPECT_FALSE(framer.Append("x\n"));
            EXPECT_FALSE(framer.Next());
        }
    }
}

}  // namespace
}  // namespace pricelet::window_protocol
