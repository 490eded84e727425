/*
 * Tests of StartTimeline, which notes startup phases in the file named to its constructor, one
 * line per phase of the form "phase wall work". A phase noted again keeps its first line. Wall
 * time is in seconds since the epoch, and work is the thread's working time. Without a usable
 * path, Noting() is false and Note can still be called.
 */
#include "app/start_timeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pricelet {
namespace {

struct Note {
    std::string phase;
    double wall = 0.0;
    double work = 0.0;
};

// Each line is split at its last two spaces, so a phase name may contain spaces. The two numbers
// after it are parsed as wall and work times.
std::vector<Note> NotesIn(const std::string& path) {
    std::vector<Note> notes;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const auto work = line.rfind(' ');
        const auto wall = line.rfind(' ', work - 1);
        notes.push_back({line.substr(0, wall), std::stod(line.substr(wall + 1, work - wall - 1)),
                         std::stod(line.substr(work + 1))});
    }
    return notes;
}

TEST(StartTimeline, NotesEachPhaseOnceInOrderWithItsTimes) {
    testing::TempDir folder;
    const std::string path = (folder.Path() / "start.timeline").string();
    {
        StartTimeline timeline(path.c_str());
        EXPECT_TRUE(timeline.Noting());
        timeline.Note("Qt application");
        timeline.Note("first update");
        // An update runs every minute; its phase keeps the first moment.
        timeline.Note("first update");
        // Volatile keeps the loop from being optimised away, so the thread does measurable work
        // between the first and last notes.
        volatile double spin = 0.0;
        for (int i = 0; i < 2000000; ++i) {
            spin = spin + 1.0;
        }
        timeline.Note("web engine created");
    }
    const std::vector<Note> notes = NotesIn(path);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].phase, "Qt application");
    EXPECT_EQ(notes[1].phase, "first update");
    EXPECT_EQ(notes[2].phase, "web engine created");
    EXPECT_GT(notes[0].wall, 1.5e9) << "seconds since the epoch";
    EXPECT_LE(notes[0].wall, notes[2].wall);
    EXPECT_GT(notes[2].work, notes[0].work) << "the thread's work between the notes counts";
}

TEST(StartTimeline, WithoutAPathOrWithAnUnwritableOneNothingIsNoted) {
    // Three cases: a null path, an empty path, and a file in a folder that does not exist.
    for (const char* path : {static_cast<const char*>(nullptr), "",
                             "/nonexistent-folder-of-pricelet/start.timeline"}) {
        StartTimeline timeline(path);
        EXPECT_FALSE(timeline.Noting()) << (path == nullptr ? "null" : path);
        timeline.Note("main entered");
    }
}

}  // namespace
}  // namespace pricelet
