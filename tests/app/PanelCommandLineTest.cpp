// kavro-panel's command line: no arguments keeps the executable's own
// folder; --workspace names another; anything else is refused.
#include <gtest/gtest.h>

#include <QDir>

#include "app/PanelCommandLine.h"

namespace {

using kavro::app::parsePanelCommandLine;
using kavro::app::UsageError;
using kavro::app::workspaceAnchor;

TEST(PanelCommandLineTest, WorkspaceOptionPicksTheFolderAndNoneKeepsTheExecutablesOwn) {
    EXPECT_TRUE(workspaceAnchor(parsePanelCommandLine({})).isEmpty());
    EXPECT_EQ(workspaceAnchor(parsePanelCommandLine({"--workspace", "/srv/kavro"})), "/srv/kavro/kavro-panel");
    EXPECT_EQ(workspaceAnchor(parsePanelCommandLine({"--workspace=/srv/kavro/"})), "/srv/kavro/kavro-panel");
    EXPECT_EQ(workspaceAnchor(parsePanelCommandLine({"--workspace", "rel"})),
              QDir::current().absoluteFilePath("rel/kavro-panel"))
        << "a relative folder is taken from the current folder";
}

TEST(PanelCommandLineTest, RefusesWhatItDoesNotKnow) {
    const QStringList cases[] = {{"--workspace"}, {"--workspace="}, {"--workspace", ""}, {"extra"}, {"--help"}};
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_THROW(parsePanelCommandLine(arguments), UsageError);
    }
}

}  // namespace
