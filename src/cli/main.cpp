// ziv-cli: the console view over the same logic as the windows.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "core/dump_file.h"
#include "core/regular_file.h"
#include "drivers/driver_select.h"
#include "sim/sim_config.h"

using namespace ziv::cli;

namespace {

// Option rows shared by several actions below, so each command's row lists only the names it
// accepts.
const OptionRow kZentab{"--zentab"};
const OptionRow kTypeA{"--type-a"};
const OptionRow kInfo{"--info"};
const OptionRow kRussian{"--russian"};
const OptionRow kEntry{"--entry", ValueKind::WholeNumber, "N", true};
const OptionRow kReverse{"--reverse"};

// One row per command; a family adds its own. The action rows say what the line must hold.
const CommandRow kCommands[] = {
    {"devices",
     "devices\n                          list every FTDI device with its driver version and "
     "identity",
     {{}},
     runDevices},
    {"identify",
     "identify\n                          print the ZIV's firmware identity",
     {{}},
     runIdentify},
    {"start",
     "start TASK\n                          run Start for a task caption, e.g. \"ENE KB90XX\"",
     {{"", {"TASK"}}},
     runStart},
    {"kb90",
     "kb90 [--zentab] check | read FILE | write FILE\n"
     "                          ENE KB90xx: connection check, read the flash into FILE, write\n"
     "                          FILE and verify it; --zentab uses the ZENTAB board\n"
     "  kb90 wiring --entry N --cable PINS [--reverse]\n"
     "                          the wiring instruction for entry N of \"MB connection ENE.txt\"",
     {{"check", {}, {kZentab}},
      {"read", {"FILE"}, {kZentab}},
      {"write", {"FILE"}, {kZentab}},
      {"wiring",
       {},
       {{"--entry", ValueKind::WholeNumber, "N", true},
        {"--cable", ValueKind::WholeNumber, "PINS", true},
        {"--reverse"}}}},
     runKb90},
    {"edid",
     "edid read|write FILE\n                          read the panel's EDID EEPROM into FILE, or "
     "write FILE into it",
     {{"read", {"FILE"}}, {"write", {"FILE"}}},
     runEdid},
    {"keyboard",
     "keyboard scan --seconds S [--buzzer-off]\n"
     "                          scan the keyboard matrix for S seconds, printing each\n"
     "                          reported pair (F, S) with its key number",
     {{"scan", {}, {{"--seconds", ValueKind::Number, "S", true}, {"--buzzer-off"}}}},
     runKeyboard},
    {"nuvjtag",
     "nuvjtag [--type-a] settings | connect | read FILE | write FILE\n"
     "                          Nuvoton EC over JTAG: send the pin settings, then check the\n"
     "                          ID and play \"NUVOTON.vss\", then read the flash into FILE or\n"
     "                          erase it and write FILE; --type-a: the mirrored 30 pin cable",
     {{"settings", {}, {kTypeA}},
      {"connect", {}, {kTypeA}},
      {"read", {"FILE"}, {kTypeA}},
      {"write", {"FILE"}, {kTypeA}}},
     runNuvJtag},
    {"ite",
     "ite [--russian] list | apply --entry N [--reverse] | check --entry N [--reverse]\n"
     "                          ITE: the motherboard list of \"MB connection ITE.txt\" (entry 1\n"
     "                          is the external board), then select, Apply settings, Check\n"
     "                          connection; the English log, or the Russian one; --reverse:\n"
     "                          the cable turned over (needs KB_pins= in the entry)\n"
     "  ite [--russian] read FILE --entry N [--reverse]\n"
     "  ite [--russian] write FILE --entry N [--reverse] [--chip-erase]\n"
     "                          the same, then read the flash into FILE, or write FILE and\n"
     "                          verify it (erasing block by block, or the whole chip)",
     {{"list", {}, {kRussian}},
      {"apply", {}, {kEntry, kReverse, kRussian}},
      {"check", {}, {kEntry, kReverse, kRussian}},
      {"read", {"FILE"}, {kEntry, kReverse, kRussian}},
      {"write", {"FILE"}, {kEntry, kReverse, {"--chip-erase"}, kRussian}}},
     runIte},
    {"mec",
     "mec check | erase [--info] | read FILE [--info] | write FILE | help\n"
     "                          MEC16xx over JTAG: connection check and protection state,\n"
     "                          erase MAIN (and INFO), read MAIN (and INFO) into FILE, write\n"
     "                          FILE into MAIN (erase first), the wiring help",
     {{"check"},
      {"erase", {}, {kInfo}},
      {"read", {"FILE"}, {kInfo}},
      {"write", {"FILE"}},
      {"help"}},
     runMec},
    {"npce",
     "npce [--zentab] check | read FILE | write FILE\n"
     "                          Nuvoton NPCE over SPI: flash identifier check, read the flash\n"
     "                          into FILE, erase, write FILE and verify it; --zentab uses the\n"
     "                          ZENTAB board",
     {{"check", {}, {kZentab}}, {"read", {"FILE"}, {kZentab}}, {"write", {"FILE"}, {kZentab}}},
     runNpce},
};

// Each command's usage comes from kCommands, so a new row shows up here without further edits; the
// same text goes to standard error when the line names no command.
void printHelp(std::ostream& out) {
    out << "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] COMMAND [ARGS]\n\n"
           "Commands:\n";
    // The usage strings carry their own line breaks and indentation, which lines up their
    // descriptions in a column.
    for (const auto& c : kCommands) out << "  " << c.usage << '\n';
    out << "\nOptions may come anywhere on the line; \"--\" ends them, so that a FILE may\n"
           "start with a dash (kb90 read -- --odd-name.bin). --help or -h after a command\n"
           "prints that command's usage; --version prints the version.\n";
    out << "\nTask captions for start:\n  " << taskCaptionList() << "\n\n"
        << "Drivers (--driver, or the ZIV_DRIVER environment variable; default serial):\n"
           "  sim                   the simulated ZIV, set up by --sim or ZIV_SIM\n"
           "  serial                USB serial ports with FTDI vendor id 0403h\n"
           "  serial:PATH[,PATH]    exactly these ports (e.g. the pseudo-terminal of ziv-sim)\n"
           "  libftdi               libftdi1, straight to the USB device\n\n"
        << ziv::sim::simOptionsHelp()
        << "\nOutput:\n"
           "  Standard output has the window's memo lines in order, message boxes as\n"
           "  \"error box: ...\" and \"information box: ...\", then one result line:\n"
           "    result: WHAT ok|failed|interrupted[, FILE SIZE bytes|, FILE absent|,\n"
           "            FILE not a regular file], SECONDS s\n"
           "  e.g. \"result: kb90 read ok, dump.bin 131072 bytes, 2.3 s\" (FILE and its size as\n"
           "  it is afterwards, or the FILE.partial a failed read kept; no result line after a\n"
           "  usage error). Standard error has the system's reasons, the tool's own messages\n"
           "  and, when it is a terminal, a progress line for every operation the window shows\n"
           "  on its gauge (the phase, a bar, the percentage, bytes done, speed and time left).\n"
           "  --quiet      leave out the memo lines and information boxes: error boxes, what\n"
           "               the command was asked to print (the identity, the ITE list, the\n"
           "               wiring text, the protection state, the keys a scan reports, the\n"
           "               task window), standard error and the result line stay; no progress\n"
           "               line unless --progress is given too; a failure no error box\n"
           "               explained says why on standard error, with the last memo line\n"
           "               that told something\n"
           "  --progress   the progress line even when standard error is not a terminal: a\n"
           "               plain line at each tenth of a phase, for a log\n"
        << "\nExit status: 0 on success, 1 when the operation failed, 2 on a usage error.\n";
}

// Help after a command: its own usage and where the rest is.
void printCommandHelp(const CommandRow& command) {
    // Help that was asked for goes to standard output, unlike the usage printed after a parse
    // error.
    std::cout << "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] " << command.usage << '\n'
              << "(ziv-cli --help: drivers, simulator options and exit status)\n";
}

// Cases: on a terminal without --quiet, or with --progress, the progress line is the terminal
// kind; under --quiet on a terminal without --progress it is off; off a terminal it is off unless
// --progress forces plain lines.
ConsoleOptions consoleOptions(const Arguments& args) {
    ConsoleOptions options;
    options.quiet = args.has("--quiet");
    const bool forced = args.has("--progress");
    if (isatty(STDERR_FILENO) && (forced || !options.quiet)) {
        options.progress = ProgressMode::Terminal;
        // A terminal's progress line follows the terminal's width instead of the default 80
        // columns.
        options.width = terminalWidth;
    } else if (forced) {
        options.progress = ProgressMode::Plain;
    }
    return options;
}

// A NAME.partial this run kept; one left by an earlier run does not count. File times come
// from the kernel's coarse clock, which may lag the start a little.
bool keptThisRun(const std::filesystem::path& path, std::filesystem::file_time_type started) {
    // The error_code overloads turn a missing or unreadable file into false instead of an
    // exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto written = std::filesystem::last_write_time(path, error);
    // One second of slack: a file stamped half a second before the start by the coarse clock still
    // counts, while one written more than a second before it is taken as left by an earlier run.
    return !error && written >= started - std::chrono::seconds(1);
}

// What was done, how it ended, and the FILE of the line as it is now; when the operation did
// not succeed and kept what it read as NAME.partial, that file, so that even --quiet says
// where the bytes went.
OperationResult operationResult(const Arguments& args, int status, bool interrupted,
                                std::filesystem::file_time_type started) {
    // Builds what the result line reports, reading the files after the command has ended so that
    // sizes are as they are now.
    OperationResult result;
    result.what = std::string(args.command->name);
    // Commands without an action, such as devices, report only the command name; others report it
    // with the action, e.g. "kb90 read".
    if (!args.action->name.empty())
        result.what += " " + std::string(args.action->name);
    // An interrupted run is reported as interrupted even if the command returned success.
    result.outcome = interrupted         ? Outcome::Interrupted
                     : status == kExitOk ? Outcome::Ok
                                         : Outcome::Failed;
    const auto& operands = args.action->operands;
    // The action's operand names are walked beside the operands given; only FILE operands are
    // reported, and the bound on both sizes keeps the indexing within each vector.
    for (std::size_t i = 0; i < operands.size() && i < args.operands.size(); ++i) {
        if (operands[i] != kFileOperand)
            continue;
        std::filesystem::path file = args.operands[i];
        // Only an operation that did not succeed is redirected to NAME.partial, and only when this
        // run wrote it; a successful one always reports FILE itself.
        if (result.outcome != Outcome::Ok && keptThisRun(ziv::partialDumpPath(file), started))
            file = ziv::partialDumpPath(file);
        result.file = file.string();
        std::error_code error;
        // A regular file gets its size; anything else that exists, such as a directory, sets
        // notRegular; a missing file leaves both unset.
        const auto kind = std::filesystem::status(file, error);
        if (std::filesystem::is_regular_file(kind))
            result.size = std::filesystem::file_size(file, error);
        else
            result.notRegular = std::filesystem::exists(kind);
        // A failed lookup, e.g. a file that vanished between status and file_size, leaves no size
        // instead of a wrong one.
        if (error)
            result.size.reset();
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the locale from the environment in place of the default C locale.
    std::setlocale(LC_ALL, "");
    ziv::ignoreFileSizeLimitSignal();
    const std::vector<std::string> line(argv + 1, argv + argc);
    Arguments args;
    std::string error;
    // A parse error never touches a device and prints no result line: the command's usage when a
    // command was recognised, the full help when none was given, otherwise a pointer to --help;
    // the exit status is 2.
    if (!parseArguments(line, kCommands, args, error)) {
        std::cerr << "ziv-cli: " << error << '\n';
        if (args.command)
            std::cerr << "Usage: ziv-cli " << args.command->usage << '\n';
        else if (error == kNoCommand)
            printHelp(std::cerr);
        else
            std::cerr << "See ziv-cli --help.\n";
        return kExitUsage;
    }
    // --version and --help return before the console, the signal watch and the driver exist, so
    // they print only their text.
    if (args.version) {
        std::cout << "ziv-cli " << ZIV_VERSION << '\n';
        return kExitOk;
    }
    if (args.help) {
        if (args.command)
            printCommandHelp(*args.command);
        else
            printHelp(std::cout);
        return kExitOk;
    }
    // Two clocks: the steady one measures the elapsed seconds, and the file clock's start is
    // compared with the write times of partial dumps.
    const auto started = std::chrono::steady_clock::now();
    const auto startedFileTime = std::filesystem::file_time_type::clock::now();
    Console console(std::cout, std::cerr, consoleOptions(args));
    // One result line, whether the operation's end or a second signal comes first.
    std::mutex resultMutex;
    bool resultShown = false;
    // The operation's normal end and the watcher's second signal may both call finish; the mutex
    // and exchange let only the first print a result line.
    const auto finish = [&](int status, bool interrupted) {
        const std::lock_guard lock(resultMutex);
        if (std::exchange(resultShown, true))
            return;
        OperationResult result = operationResult(args, status, interrupted, startedFileTime);
        result.elapsed = std::chrono::steady_clock::now() - started;
        console.result(result);
    };
    // Before the driver: no thread of the tool may see the two signals.
    const SignalWatch signals(console, [&] {
        // The second signal's result line reports an interrupted failure, and close() then keeps a
        // still-running worker from printing after it.
        finish(kExitFailed, true);
        console.close();
    });
    // --sim selects the simulated driver unless --driver names another, and its options reach the
    // driver through the environment.
    std::string driverChoice = args.text("--driver");
    if (args.has("--sim")) {
        if (driverChoice.empty())
            driverChoice = "sim";
        // The last argument 1 overwrites an existing value, so --sim takes precedence over
        // ZIV_SIM.
        setenv(ziv::kSimOptionsEnv, args.text("--sim").c_str(), 1);
    }
    std::string driverError;
    auto driver = ziv::makeDriverFromEnvironment(driverChoice, driverError);
    // A driver that cannot be made is a usage error: reported on standard error, exit status 2, no
    // result line.
    if (!driver) {
        std::cerr << "ziv-cli: " << driverError << '\n';
        return kExitUsage;
    }
    CommandContext context{driver, args, console};
    // The command may block until its operation ends; a first signal stops the workers, and the
    // command returns through its failure path.
    int status = args.command->run(context);
    // A command that still reports success after an interrupt exits with 1, matching the
    // interrupted outcome on its result line.
    if (signals.interrupted() && status == kExitOk)
        status = kExitFailed;
    // A usage error found by the command itself, such as an unknown task caption, prints the usage
    // after its reason and skips the result line, as for a parse error.
    if (status == kExitUsage) {
        std::cerr << "Usage: ziv-cli " << args.command->usage << '\n';
        return status;
    }
    // If a second signal has already printed the result line, this call prints nothing, and only
    // the exit status remains.
    finish(status, signals.interrupted());
    return status;
}
