#include "app/PanelCommandLine.h"

#include <QDir>

namespace kavro::app {

PanelCommandLine parsePanelCommandLine(const QStringList& arguments) {
    PanelCommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--workspace") {
            if (i + 1 >= arguments.size()) throw UsageError("--workspace needs a folder");
            result.workspace = arguments[++i];
        } else if (argument.startsWith("--workspace=")) {
            result.workspace = argument.mid(int(sizeof("--workspace=")) - 1);
        } else {
            throw UsageError("unexpected argument '" + argument.toStdString() + "'");
        }
        if (result.workspace.isEmpty()) throw UsageError("--workspace needs a folder");
    }
    return result;
}

QString workspaceAnchor(const PanelCommandLine& commandLine) {
    if (commandLine.workspace.isEmpty()) return {};
    return QDir(commandLine.workspace).absoluteFilePath("kavro-panel");
}

}  // namespace kavro::app
