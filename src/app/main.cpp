// The game executable: parses the command line, boots the platform and runs the frame loop. With a
// display it opens the window (drawing and input through the window back end); without one, or
// with --headless, the same game runs headless. A scripted session stands in for the player (see
// HeadlessSession) and the program ends when the session does.
#include <charconv>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/flow/DriveScript.h"
#include "game/flow/GameTypes.h"
#include "game/flow/GameManager.h"
#include "game/flow/HeadlessSession.h"
#include "game/flow/PlayerNameRule.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Debug.h"
#include "platform/io/FileUtil.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/ApplicationQuit.h"
#include "platform/time/FramePacer.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/BackEnds.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/GuiReplay.h"
#include "platform/window/OpenAlAudio.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlControllers.h"
#include "platform/window/SdlWindow.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
    bool headless = false;
    bool window = false;  // a window is required
    int width = 1280, height = 720;
    bool vsync = true;
    std::string screenshot;  // PNG file of the back buffer after frame screenshotFrame
    std::optional<long long> screenshotFrame;
    std::optional<long long> drawFrom;  // the window draws no frame before this one
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::optional<double> dt;  // fixed frame delta; kHeadlessDt headless unless paced
    bool realtime = false;     // pace frames to the wall clock
    bool newCareer = false;
    bool careerChosen = false;  // --continue, --new-career or --name given
    std::string name;
    std::string scene;  // the scene of the build list to load first; the career's first scene when empty
    std::string drive;  // a drive script to play
    longhaul::SessionRun run = longhaul::SessionRun::Delivery;
    bool showCareer = false;
    std::optional<int> seed;
};

// The delivery run's script (it follows the navigation's route), in the content pack.
constexpr const char* kDeliveryScript = "drive/route-delivery.json";
// The content pack's slot of the last career.
constexpr const char* kLastProfileSlot = "config/LastProfileSlot";

// The frame delta of a headless run that is not paced to the wall clock.
constexpr double kHeadlessDt = 1.0 / 30.0;
// The shortest fixed frame delta: one a display could have (10 000 frames a second). Below it a
// run of a few game seconds would take billions of frames.
constexpr double kMinDt = 1e-4;

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

void PrintUsage() {
    std::fputs(
        "usage: longhaul [--window | --headless] [--size WxH] [--no-vsync]\n"
        "                [--screenshot FILE [--screenshot-frame N]] [--draw-from N]\n"
        "                [--frames N] [--seconds S] [--dt SECONDS] [--realtime]\n"
        "                [--continue | --new-career] [--name NAME] [--scene NAME] [--drive FILE]\n"
        "                [--session NAME] [--seed N] [--show-career]\n"
        "  --window      require a window (exit 2 when none can be opened); by default the game\n"
        "                opens one when a display is there and runs headless otherwise\n"
        "  --headless    run without a window or sound device\n"
        "  --size WxH    the window's size (default 1280x720)\n"
        "  --no-vsync    do not wait for the display between frames\n"
        "  --screenshot FILE  write the window's picture after frame N (default 1) as PNG and exit\n"
        "  --screenshot-frame N\n"
        "  --draw-from N the window draws frames from frame N on (and the screenshot's frame); the\n"
        "                frames before it run as ever, undrawn\n"
        "  --frames N    stop after N frames\n"
        "  --seconds S   stop after S seconds of game time\n"
        "  --dt SECONDS  advance every frame by this fixed delta, 0.0001 to 1 (default 1/30\n"
        "                headless; measured deltas in the window; deterministic)\n"
        "  --realtime    pace frames to the wall clock (30 per second) with measured deltas\n"
        "  --continue    continue the last career (the default when there is one); in the\n"
        "                window without this, --new-career or --name the menu's start window asks\n"
        "  --new-career  start a new career even when a last one exists\n"
        "  --name NAME   the player name of a new career (default Driver): 1 to 64 characters\n"
        "                of UTF-8, no control characters\n"
        "  --scene NAME  load this scene of the build list first and play no career\n"
        "                (for example TestGround)\n"
        "  --drive FILE  drive the scene's truck by this script (JSON; see assets/drive/) and\n"
        "                exit 0 at its end, 1 when no truck turns up, 2 when it is refused\n"
        "  --session NAME  the career run: delivery (the default) or lapse (an offer lapses unbegun)\n"
        "  --seed N        seed the game's draws (offers, weather, traffic) with N instead of the clock\n"
        "  --show-career   print the last career's numbers and exit, writing nothing\n"
        "The headless session plays one delivery of the career (from the pickup to the payout and\n"
        "the save), then exits 0 (1 when the session fails).\n",
        stderr);
}

// Returns false (after printing why) on a bad command line.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "longhaul: %s needs a value\n", argv[i]);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--size") {
            const auto x = value(v) ? v.find('x') : std::string_view::npos;
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), options.width) ||
                !ParseNumber(v.substr(x + 1), options.height) || options.width < 64 || options.height < 64 ||
                options.width > 16384 || options.height > 16384)
                return std::fprintf(stderr, "longhaul: bad --size (WxH, 64 to 16384 each)\n"), false;
        } else if (arg == "--no-vsync") {
            options.vsync = false;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return std::fprintf(stderr, "longhaul: bad --screenshot\n"), false;
            options.screenshot = std::string(v);
        } else if (arg == "--screenshot-frame") {
            long long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 1) return std::fprintf(stderr, "longhaul: bad --screenshot-frame (1 or more)\n"), false;
            options.screenshotFrame = n;
        } else if (arg == "--draw-from") {
            long long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 1) return std::fprintf(stderr, "longhaul: bad --draw-from (1 or more)\n"), false;
            options.drawFrom = n;
        } else if (arg == "--frames") {
            long long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0) return std::fprintf(stderr, "longhaul: bad --frames\n"), false;
            options.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseNumber(v, s) || !(s >= 0)) return std::fprintf(stderr, "longhaul: bad --seconds\n"), false;
            options.seconds = s;
        } else if (arg == "--dt") {
            double d = 0;
            if (!value(v) || !ParseNumber(v, d) || !(d >= kMinDt && d <= 1))
                return std::fprintf(stderr, "longhaul: bad --dt (0.0001 to 1 seconds a frame)\n"), false;
            options.dt = d;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--continue") {
            options.newCareer = false;
            options.careerChosen = true;
        } else if (arg == "--new-career") {
            options.newCareer = true;
            options.careerChosen = true;
        } else if (arg == "--name") {
            options.careerChosen = true;
            if (!value(v)) return false;
            // The name itself is not echoed: it may hold what breaks a line.
            if (const std::optional<std::string> problem = longhaul::PlayerNameRule::Problem(v)) {
                return std::fprintf(stderr, "longhaul: bad --name: %s (1 to 64 characters of UTF-8, no control characters)\n",
                                    problem->c_str()),
                       false;
            }
            options.name = std::string(v);
        } else if (arg == "--scene") {
            if (!value(v) || v.empty() || v.size() > 256) return std::fprintf(stderr, "longhaul: bad --scene\n"), false;
            options.scene = std::string(v);
        } else if (arg == "--drive") {
            if (!value(v) || v.empty()) return std::fprintf(stderr, "longhaul: bad --drive\n"), false;
            options.drive = std::string(v);
        } else if (arg == "--session") {
            if (!value(v) || !longhaul::HeadlessSession::RunByName(v, options.run)) {
                return std::fprintf(stderr, "longhaul: unknown --session (delivery or lapse)\n"), false;
            }
        } else if (arg == "--seed") {
            int n = 0;
            if (!value(v) || !ParseNumber(v, n)) return std::fprintf(stderr, "longhaul: bad --seed (a whole number)\n"), false;
            options.seed = n;
        } else if (arg == "--show-career") {
            options.showCareer = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "longhaul: unknown option %s\n", argv[i]);
            PrintUsage();
            return false;
        }
    }
    return true;
}

// Why no file can be made in `folder`: a file is created there and removed again (a look at the
// permissions alone would pass a read-only mount, or any folder for root). Empty when it can.
std::string FolderWriteProblem(const std::filesystem::path& folder) {
    const std::string probe = (folder / (".write-check-" + std::to_string(::getpid()))).string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    const bool written = ::write(fd, "1", 1) == 1;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    ::unlink(probe.c_str());
    if (!written) return std::strerror(writeError);
    if (!closed) return std::strerror(closeError);
    return {};
}

// Why the screenshot cannot be written at `path`, checked before any frame runs: the picture is
// written by a temporary file renamed over the path, which would replace whatever stands there.
// Empty when it can be written.
std::string ScreenshotPathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return "--screenshot " + path + ": exists and is not a regular file";
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec))
        return "--screenshot " + path + ": the folder " + folder.string() + " does not exist or is not a folder";
    if (const std::string problem = FolderWriteProblem(folder); !problem.empty())
        return "--screenshot " + path + ": the folder " + folder.string() + " cannot be written: " + problem;
    return {};
}

// Why the player's data folder cannot hold the saves: it is created when missing and a file is
// written and removed in it. Empty when it can.
std::string DataFolderProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return "the data folder " + path + " cannot be created: " + ec.message();
    if (!fs::is_directory(path, ec)) return "the data folder " + path + " is not a folder";
    if (const std::string problem = FolderWriteProblem(path); !problem.empty())
        return "the data folder " + path + " cannot be written: " + problem;
    return {};
}

// A script written for one scene is refused, after one line, in a run of another: the scene
// given by --scene, or the career's game scene without it.
bool ScriptFitsScene(const longhaul::DriveScript& script, const std::string& scene) {
    const std::string runs = scene.empty() ? std::string(longhaul::DriveScriptReader::kCareerScene) : scene;
    if (!script.scene || *script.scene == runs) return true;
    std::fprintf(stderr, "longhaul: %s: scene: written for the scene %s, and this run plays %s%s\n", script.file.c_str(),
                 script.scene->c_str(), runs.c_str(),
                 *script.scene == longhaul::DriveScriptReader::kCareerScene ? " (run it without --scene)"
                                                                           : (" (run it with --scene " + *script.scene + ")").c_str());
    return false;
}

// Writes the drawn frame as PNG; false after one error line.
bool WriteScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!engine::BackEnds::render().ReadFrame(rgba, width, height)) {
        std::fprintf(stderr, "longhaul: --screenshot: no frame was drawn\n");
        return false;
    }
    const std::vector<uint8_t> png = engine::EncodeFramePng(rgba, width, height);
    const engine::FileStatus status = engine::FileUtil::WriteAllBytes(path, png);
    if (!status) {
        std::fprintf(stderr, "longhaul: --screenshot: %s\n", status.error().c_str());
        return false;
    }
    engine::Debug::Log("Screenshot written to " + path);
    return true;
}

// Prints the last career's numbers without starting the game; writes nothing. 1 when there is
// no last career or it cannot be read.
int ShowCareer() {
    engine::Ref<longhaul::ProfileSlotAsset> slot = engine::Resources::Load<longhaul::ProfileSlotAsset>(kLastProfileSlot);
    const std::string id = slot ? slot->GetProfileId() : std::string();
    if (id.empty()) {
        std::fputs("longhaul: there is no last career\n", stderr);
        return 1;
    }
    longhaul::ProfileLoadResult result =
        longhaul::SaveStore::TryLoadProfile(id, longhaul::SaveStore::kProfileFileName, false);
    if (result.status != longhaul::ProfileLoadStatus::Loaded || !result.profile || result.profile->GetId() != id) {
        // What the next start would do: restore the career from its newest clean backup.
        longhaul::ProfileLoadResult backup;
        std::string why;
        const std::string name = longhaul::SaveStore::FindRepairBackup(id, &backup, &why);
        if (!name.empty()) {
            std::printf("The career's file does not load (%s); the next start restores it from the backup %s\n",
                        why.c_str(), name.c_str());
            result = std::move(backup);
        } else if (result.status == longhaul::ProfileLoadStatus::Loaded) {
            result.status = longhaul::ProfileLoadStatus::Unreadable;
            result.error = why;
        }
    }
    if (result.status != longhaul::ProfileLoadStatus::Loaded || !result.profile) {
        std::fprintf(stderr, "longhaul: the last career (id %s) cannot be read%s%s\n", id.c_str(),
                     result.error.empty() ? "" : ": ", result.error.c_str());
        return 1;
    }
    const longhaul::PlayerProfile& profile = *result.profile;
    const longhaul::PlayerStats& stats = *profile.GetStats();
    std::printf("Career '%s' (id %s)\n", profile.GetName().c_str(), profile.GetId().c_str());
    std::printf("money %d, second currency %d, skill points %d\n", stats.money, stats.secondCurrency,
                stats.GetSkillPoints());
    std::printf("experience %d, level %d\n", stats.experience, profile.GetLevel());
    std::printf("career clock %d, saved %d times\n", stats.clock, profile.GetSaveCount());
    const auto& job = profile.currentJob;
    if (longhaul::DeliveryJob::IsEmpty(job)) {
        std::puts("current job none");
    } else {
        std::printf("current job %s to %s, pay %d, %s\n", job->cargo ? job->cargo->name().c_str() : "(no cargo)",
                    job->destination ? job->destination->displayName.c_str() : "(none)", job->pay,
                    job->begun ? (job->trailerAttached ? "begun, trailer coupled" : "begun") : "not begun");
    }
    const auto& trucks = profile.GetTrucks();
    for (std::size_t i = 0; i < trucks.size(); ++i) {
        if (!trucks[i]) continue;
        std::printf("truck %zu: damage %d, fuel %.2f l\n", i, trucks[i]->damage, double(trucks[i]->GetFuel()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    if (options.window && options.headless) {
        std::fputs("longhaul: --window and --headless exclude each other\n", stderr);
        return 2;
    }
    if (options.screenshotFrame && options.screenshot.empty()) {
        std::fputs("longhaul: --screenshot-frame needs --screenshot\n", stderr);
        return 2;
    }
    if (options.drawFrom && options.headless) {
        std::fputs("longhaul: --draw-from needs a window\n", stderr);
        return 2;
    }
    if (!options.screenshot.empty() && options.headless) {
        std::fputs("longhaul: --screenshot needs a window\n", stderr);
        return 2;
    }
    if (!options.screenshot.empty()) {
        if (const std::string problem = ScreenshotPathProblem(options.screenshot); !problem.empty()) {
            std::fprintf(stderr, "longhaul: %s\n", problem.c_str());
            return 2;
        }
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (options.dt && options.realtime) {
        std::fputs("longhaul: --dt and --realtime exclude each other\n", stderr);
        return 2;
    }

    // The platform's types, then the game's: content and saves name them from here on.
    engine::Engine::Reset();
    longhaul::RegisterGameTypes();
    engine::Physics::ApplyContentSettings();  // layer names, collision matrix, gravity
    engine::InputSettings::ApplyContentSettings();  // the driving axes and buttons

    if (options.showCareer) return ShowCareer();

    // The window, when there is a display and it opens; the headless back ends otherwise.
    std::unique_ptr<engine::SdlWindow> window;
    if (!options.headless && (options.window || engine::SdlWindow::DisplayNamed())) {
        std::string error;
        window = engine::SdlWindow::Open({options.width, options.height, options.vsync}, error);
        if (!window && (options.window || !options.screenshot.empty())) {
            std::fprintf(stderr, "longhaul: no window: %s\n", error.c_str());
            return 2;
        }
        if (!window) engine::Debug::Log("The window did not open (" + error + "); running headless");
    }
    // Controllers and the force-feedback device go with the window; they outlive the back ends.
    std::unique_ptr<engine::SdlControllers> controllers;
    if (window) {
        // The immediate-mode GUI's records are drawn over the scene.
        engine::BackEnds::SetRender(
            std::make_unique<engine::GuiReplay>(std::make_unique<engine::GlRenderer>(window.get())));
        auto input = std::make_unique<engine::SdlInput>(*window);
        controllers = std::make_unique<engine::SdlControllers>();
        controllers->PollEvents();  // the controllers already plugged in
        controllers->InstallForceFeedback();
        input->SetControllers(controllers.get());
        engine::BackEnds::SetInput(std::move(input));
        std::string soundError;
        if (auto sound = engine::OpenAlAudio::Open(soundError))
            engine::BackEnds::SetAudio(std::move(sound));
        else
            engine::Debug::Log("No sound (" + soundError + "); the audio sources play as records only");
        // Events belong to the frame that starts: after the input state began it.
        engine::PlayerLoop::AddHook(engine::LoopPhase::FrameStart, [] { engine::BackEnds::input().PollEvents(); });
    } else if (!options.screenshot.empty()) {
        std::fputs("longhaul: --screenshot needs a window, and there is no display\n", stderr);
        return 2;
    }
    // Headless frames advance by the fixed delta unless paced; the window measures real time.
    if (!options.realtime && !options.dt && !window) options.dt = kHeadlessDt;
    const long long screenshotFrame = options.screenshotFrame.value_or(1);
    // The back ends go before the window (the renderer needs its context) and the objects.
    struct CloseWindow {
        std::unique_ptr<engine::SdlWindow>& window;
        ~CloseWindow() {
            engine::BackEnds::Reset();
            window.reset();
        }
    } closeWindow{window};

    // A bad scene name or drive script is refused before anything runs or is written.
    if (!options.scene.empty() && engine::SceneManager::BuildIndexOf(options.scene) < 0) {
        std::fprintf(stderr, "longhaul: --scene %s: no scene of that name in the build list\n", options.scene.c_str());
        return 2;
    }
    std::optional<longhaul::DriveScript> drive;
    if (!options.drive.empty()) {
        std::string error;
        drive = longhaul::DriveScriptReader::Read(options.drive, error);
        if (!drive) {
            std::fprintf(stderr, "longhaul: %s\n", error.c_str());
            return 2;
        }
        if (!ScriptFitsScene(*drive, options.scene)) return 2;
    }
    // The delivery run's own script, refused like a given one.
    std::optional<longhaul::DriveScript> delivery;
    if (!drive && options.scene.empty() && options.run == longhaul::SessionRun::Delivery) {
        std::string error;
        delivery = longhaul::DriveScriptReader::Read(engine::Application::streamingAssetsPath() + "/" + kDeliveryScript, error);
        if (!delivery) {
            std::fprintf(stderr, "longhaul: %s\n", error.c_str());
            return 2;
        }
        if (!ScriptFitsScene(*delivery, options.scene)) return 2;
    }
    // A data folder that cannot hold the saves is found now, not after a session of failed saves.
    if (const std::string problem = DataFolderProblem(engine::PersistentDataPathUncreated()); !problem.empty()) {
        std::fprintf(stderr, "longhaul: %s\n", problem.c_str());
        return 2;
    }
    engine::Debug::Log("Longhaul " + std::string(engine::Application::version()) + " started; data folder " +
                       engine::Application::persistentDataPath());
    longhaul::SaveStore::RemoveStaleTemporaries();  // left by writes of killed sessions

    // The session stands in for the player; it lives across every scene load.
    engine::Ref<longhaul::HeadlessSession> session =
        engine::GameObject::Create("HeadlessSession")->AddComponent<longhaul::HeadlessSession>();
    longhaul::GameManager::fixedSeed = options.seed;
    session->forceNewCareer = options.newCareer;
    if (!options.name.empty()) session->careerName = options.name;
    session->playsCareer = options.scene.empty();
    session->run = options.run;
    // In the window, the player starts the career at the menu's start window unless the command
    // line chose it; without a script, the player drives.
    session->playerStarts = window && !options.careerChosen && options.scene.empty();
    session->playerDrives = window && !drive;
    if (drive) session->PlayDrive(std::move(*drive));
    if (delivery) session->PlayDelivery(std::move(*delivery));

    if (!options.scene.empty()) {
        if (!engine::SceneManager::LoadScene(options.scene)) {
            engine::Debug::LogError("The scene " + options.scene + " could not be loaded");
            return 1;
        }
    } else if (engine::SceneManager::sceneCountInBuildSettings() == 0 || !engine::SceneManager::LoadScene(0)) {
        // The first scene of the content pack's scene list starts the game.
        engine::Debug::LogError("The first scene of the content pack could not be loaded");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    constexpr int kRealtimeFrameRate = 30;
    engine::FramePacer pacer;
    auto last = Clock::now();
    long long frame = 0;
    double elapsed = 0;
    bool screenshotFailed = false, screenshotWritten = false;
    for (;;) {
        // A signal quits as the window's close button does: the game answers the quit.
        if (g_stop && !engine::Application::quitRequested()) engine::Application::Quit(0);
        if (engine::Application::quitRequested()) break;
        if (options.frames && frame >= *options.frames) break;
        if (options.seconds && elapsed >= *options.seconds - 1e-9) break;
        double dt = 0;
        if (options.dt) {
            dt = *options.dt;
        } else if (window && !options.realtime) {
            // The display paces the window's frames (vsync), held to Application.targetFrameRate
            // when one is set; the loop's fixed step stays its own.
            std::this_thread::sleep_until(pacer.Next(Clock::now(), engine::Application::targetFrameRate));
            auto now = Clock::now();
            dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
            last = now;
        } else {
            // Real time: hold the frame rate (the target frame rate, 30 when none is set), then
            // measure what really passed.
            const int rate = engine::Application::targetFrameRate > 0 ? engine::Application::targetFrameRate : kRealtimeFrameRate;
            std::this_thread::sleep_until(pacer.Next(Clock::now(), rate));
            auto now = Clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        engine::PlayerLoop::RunFrame(dt);
        elapsed += dt;
        ++frame;
        // Drawing reads the frame's records and changes nothing of the game, so frames before
        // --draw-from can go undrawn.
        const bool shot = !options.screenshot.empty() && frame == screenshotFrame;
        const bool draw = shot || !options.drawFrom || frame >= *options.drawFrom;
        if (draw) engine::BackEnds::render().DrawFrame();
        engine::BackEnds::audio().Update();
        if (shot) {
            screenshotWritten = WriteScreenshot(options.screenshot);
            screenshotFailed = !screenshotWritten;
            break;
        }
        if (draw) engine::BackEnds::render().Present();
    }
    // The game answers the end of the loop (a quit asked for saves the career), then the saves
    // still being written reach the disk, and their outcome the log, before the exit.
    engine::SendApplicationQuit();
    longhaul::SaveStore::GetInstance().FinishWrites();
    engine::Debug::Log("Longhaul stopped after " + std::to_string(frame) + " frames");
    // Worker threads end while the objects they were started from still exist.
    engine::RunBeforeClear();
    if (!options.screenshot.empty() && !screenshotWritten && !screenshotFailed) {
        std::fprintf(stderr, "longhaul: --screenshot: the game ended before frame %lld\n", screenshotFrame);
        screenshotFailed = true;
    }
    if (screenshotFailed) return 1;
    if (engine::Application::quitRequested()) return engine::Application::quitExitCode();
    return 0;
}
