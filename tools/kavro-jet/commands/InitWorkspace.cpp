// kavro-jet init-workspace: the folders and files a new kavro-panel needs.
//
// Every file is first made in a private folder inside DIR and then put in
// place with link(), which never replaces an existing name; a run that fails
// halfway takes back what it put in place. So an existing workspace is never
// touched, and a failed run leaves only folders behind.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/PanelConfig.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/InstalledFiles.h"
#include "tools/kavro-jet/OutputBuffer.h"
#include "tools/kavro-jet/WorkspaceFiles.h"

namespace kavro::jettool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSkinFileName = "cxskin-default.skinres";

// A folder of its own inside the workspace, removed with everything in it.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& parent) {
        std::string pattern = (parent / ".init-workspace-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error(parent.string() + ": cannot make a temporary folder: " + std::strerror(errno));
        path_ = pattern;
    }
    ~StagingFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Placement {
    fs::path staged;
    fs::path target;
};

std::string readWhole(const fs::path& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot read the " + std::string(what));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path.string() + ": cannot read the " + std::string(what));
    return bytes;
}

void writeWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) throw std::runtime_error(path.string() + ": cannot write the file");
}

void makeFolder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path))
        throw std::runtime_error(path.string() + ": cannot make the folder" + (ec ? ": " + ec.message() : ""));
}

bool nameTaken(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Links every staged file to its target, or none: a name that turns out to
// be taken takes back the links already made.
void placeAll(const std::vector<Placement>& placements) {
    std::vector<fs::path> placed;
    for (const Placement& p : placements) {
        if (::link(p.staged.c_str(), p.target.c_str()) != 0) {
            int error = errno;
            for (const fs::path& done : placed) ::unlink(done.c_str());
            throw std::runtime_error(p.target.string() + ": cannot put the file in place: " + std::strerror(error));
        }
        placed.push_back(p.target);
    }
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int run(const Arguments& args, OutputBuffer& out) {
    const fs::path dir = args.require(0, "DIR");
    if (args.positional().size() > 1) throw UsageError("unexpected argument '" + args.positional()[1] + "'");
    const fs::path templatePath =
        args.value("template")
            .value_or(installedOrSourceFile(KAVRO_INSTALLED_CONFIG_TEMPLATE, KAVRO_PANEL_CONFIG_TEMPLATE));
    const fs::path skinPath =
        args.value("skin").value_or(installedOrSourceFile(KAVRO_INSTALLED_SKIN, KAVRO_DEFAULT_SKIN));

    const fs::path veri = dir / "Veri";
    const fs::path appData = dir / "app-data";
    const fs::path skinFolder = appData / "Skin";
    const fs::path settingsFile = veri / "frm_ayar.fdb";
    const fs::path dataFile = veri / "kavroData.fdb";
    const fs::path configFile = appData / kavro::config::kPanelConfigFileName;
    const fs::path skinFile = skinFolder / kSkinFileName;

    std::vector<std::string> taken;
    for (const fs::path& p : {settingsFile, dataFile, configFile, skinFile}) {
        if (nameTaken(p)) taken.push_back(p.string());
        fs::path journal = p.string() + "-journal";
        if (nameTaken(journal)) taken.push_back(journal.string());
    }
    if (!taken.empty()) {
        std::string list;
        for (const std::string& t : taken) list += (list.empty() ? "" : ", ") + t;
        throw std::runtime_error(dir.string() + ": already holds a workspace (" + list +
                                 "); init-workspace never overwrites anything");
    }

    // Everything that can fail on bad input fails before anything is made.
    kavro::config::PanelConfig config = kavro::config::configFromTemplate(templatePath.string());
    const std::string skin = readWhole(skinPath, "skin file");

    for (const fs::path& folder : {veri, skinFolder, appData / "library", dir / "user-files"}) makeFolder(folder);
    StagingFolder staging(dir);
    createSettingsFile((staging / "settings").string(), config.settingsFilePassword);
    createDemoDataFile((staging / "data").string(), config.dataFilePassword);
    kavro::config::savePanelConfig(config, (staging / "config").string());
    writeWhole(staging / "skin", skin);
    placeAll({{staging / "settings", settingsFile},
              {staging / "data", dataFile},
              {staging / "config", configFile},
              {staging / "skin", skinFile}});
    for (const fs::path& folder : {veri, appData, skinFolder}) syncFolder(folder);

    out << "created " << settingsFile.string() << "\n"
        << "created " << dataFile.string() << "\n"
        << "created " << configFile.string() << "\n"
        << "created " << skinFile.string() << "\n";
    return 0;
}

const RegisterCommand registration({
    "init-workspace",
    "make the workspace of a new kavro-panel",
    "init-workspace DIR [--template PATH] [--skin PATH]",
    "Creates, under DIR (the folder kavro-panel runs from):\n"
    "  Veri/frm_ayar.fdb          the settings file: table BaglantiAyar, empty,\n"
    "                             under the settings-file password\n"
    "  Veri/kavroData.fdb         the data file: companies (fr_SirketKarti), periods\n"
    "                             (fr_SirketDonem) and users (fr_Kullanici) with demo\n"
    "                             rows, under the data-file password\n"
    "  app-data/kavro-panel.conf  the panel configuration (mode 0600): both file\n"
    "                             passwords, the administrator's name and a salted\n"
    "                             hash of the administrator's password\n"
    "  app-data/Skin/cxskin-default.skinres  the skin\n"
    "  app-data/library/, user-files/        empty folders\n"
    "The passwords and the administrator come from the configuration template.\n"
    "Both Jet files are created with mode 0600 (their owner alone may read them),\n"
    "whatever the umask: the Jet password masks the data, it does not encrypt it.\n"
    "Nothing is ever overwritten: when any of these files exists, the command\n"
    "fails and changes nothing.\n"
    "Both Jet files use the General sort order (0x0409), not the Turkish one the\n"
    "settings connection string names: this engine writes text index keys only\n"
    "for General, and these tables are keyed by numbers alone.",
    {{"template", true, "PATH", "the configuration template (default: the installed one, or the source tree's)"},
     {"skin", true, "PATH", "the skin file to install (default: the installed one, or the source tree's)"}},
    run,
});

}  // namespace
}  // namespace kavro::jettool
