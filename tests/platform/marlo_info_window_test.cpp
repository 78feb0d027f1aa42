// The info window of the user-interface stand-in: text goes to the open line,
// a line end closes it, and a flush shows the closed lines once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlo/info_window.h"
#include "marlo/testing.h"

using Velk::Atrium::InfoWindow;

TEST(MarloInfoWindow, FlushShowsClosedLinesOnce) {
    marlo::testing::Capture(true);
    marlo::testing::Clear();
    auto document = InfoWindow::GetDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document, InfoWindow::GetDocument());
    auto place = document->AddText("first ");
    EXPECT_EQ(place->line, 0u);
    EXPECT_EQ(place->column, 0u);
    EXPECT_EQ(document->AddText("line")->column, 6u);
    document->AddLineEnd();
    document->AddText("still open");
    InfoWindow::Flush(1024);
    EXPECT_EQ(marlo::testing::InfoLines(), std::vector<std::string>{"first line"});
    document->AddLineEnd();
    InfoWindow::Flush(0);
    InfoWindow::Flush(0);
    EXPECT_EQ(marlo::testing::InfoLines(), (std::vector<std::string>{"first line", "still open"}));
    EXPECT_EQ(marlo::testing::InfoFlushCalls(), 3);
    marlo::testing::Clear();
    EXPECT_TRUE(marlo::testing::InfoLines().empty());
    marlo::testing::Capture(false);
}

TEST(MarloInfoWindow, LinesGoToTheHostsFunction) {
    marlo::testing::Capture(false);
    marlo::testing::Clear();
    std::string seen;
    MARLO_set_info_function([](const char* text, void* out) { *static_cast<std::string*>(out) += text; }, &seen);
    auto document = InfoWindow::GetDocument();
    document->AddText("*** a note ***");
    document->AddLineEnd();
    InfoWindow::Flush(1024);
    MARLO_set_info_function(nullptr, nullptr);
    EXPECT_EQ(seen, "*** a note ***\n");
}
