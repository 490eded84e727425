// The tray program's own dialogs need an application object; Qt's offscreen
// platform is enough for typing into them, and CTest sets it.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
