/*
 * Opens a terminal window on a command by way of a throwaway shell script. Running one first
 * settles the folder and the terminal, then writes the script and launches the terminal on it, so
 * a missing folder or terminal leaves no file behind. After a successful launch the script deletes
 * itself; after a failed one the caller side removes it. Lookup and launch are passed in as
 * functions, and the short form of run supplies the ones that use Qt.
 */
#include "Pemblit/Core/TerminalCommand.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pemblit {

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', still one word.
std::string TerminalCommand::shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The command appears twice: quoted for display, then bare so that the shell interprets it. The
// script deletes itself before the command starts, so closing the window halfway leaves nothing in
// the folder.
std::string TerminalCommand::scriptText(const std::string& command)
{
    // The printed line is quoted so that the command is shown as text whatever it holds; the
    // last lines keep the window open so the person can read the outcome.
    return "#!/bin/sh\n"
           "rm -f \"$0\"\n"
           "export PATH=\"$HOME/.local/bin:/opt/homebrew/bin:/usr/local/bin:$PATH\"\n"
           "printf '%s\\n' " + shellQuoted("$ " + command) + "\n" +
           command + "\n"
           "printf '\\n%s' 'Press Return to close this window.'\n"
           "read _\n";
}

std::optional<std::string> TerminalCommand::privateFolder(std::string* error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty runtime folder is ignored; user 1000 then gets /tmp/Pemblit-1000.
    std::string folder = runtime && *runtime == '/' ? std::string(runtime) + "/Pemblit"
                                                    : "/tmp/Pemblit-" + std::to_string(::getuid());
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error)
            *error = folder + ": " + why;
        return std::nullopt;
    };
    // An existing entry is no error yet, since the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(std::strerror(errno));
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link shows as a link and fails the directory
    // test, even when it points to a folder.
    if (::lstat(folder.c_str(), &st) != 0)
        return fail(std::strerror(errno));
    // The mask 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return fail("not a private folder of this user");
    return folder;
}

std::optional<std::string> TerminalCommand::writeScript(const std::string& folder, const std::string& command)
{
    std::string text = scriptText(command);
    // Only a name that is already taken leads to another try; any other error ends the search at
    // once.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper().toStdString();
        std::string path = folder + "/Pemblit-" + name + ".command";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // The umask may have cleared bits at creation, and the terminal needs the execute bit to
        // start the script.
        bool ok = ::fchmod(fd, 0700) == 0;
        size_t done = 0;
        while (ok && done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A short write advances by what was written and the loop goes on; a result of zero
            // counts as failure, so the loop cannot spin.
            ok = n > 0;
            done += ok ? size_t(n) : 0;
        }
        // close stands first so that it runs even after a failed write. Its own failure also
        // discards the script.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

std::optional<std::string> TerminalCommand::findTerminal(const Finder& find,
                                                         const std::optional<std::string>& terminalVariable)
{
    if (std::optional<std::string> t = find("x-terminal-emulator"))
        return t;
    // $TERMINAL names a program; it is looked up, never run through a shell.
    if (terminalVariable && !terminalVariable->empty())
        if (std::optional<std::string> t = find(*terminalVariable))
            return t;
    return find("xterm");
}

bool TerminalCommand::run(const std::string& command, const Finder& find, const Launcher& launch,
                          const std::optional<std::string>& folder)
{
    std::optional<std::string> where = folder ? folder : privateFolder();
    if (!where)
        return false;
    std::optional<std::string> terminal;
    const char* variable = std::getenv("TERMINAL");
    terminal = findTerminal(find, variable ? std::optional<std::string>(variable) : std::nullopt);
    if (!terminal)
        return false;
    std::optional<std::string> script = writeScript(*where, command);
    if (!script)
        return false;
    if (!launch(*terminal, {"-e", *script})) {
        ::unlink(script->c_str());
        return false;
    }
    return true;
}

bool TerminalCommand::run(const std::string& command)
{
    Finder find = [](const std::string& name) -> std::optional<std::string> {
        QString path = QStandardPaths::findExecutable(QString::fromStdString(name));
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    };
    Launcher launch = [](const std::string& program, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const std::string& a : arguments)
            list << QString::fromStdString(a);
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    return run(command, find, launch);
}

} // namespace Pemblit
