#pragma once
// Writing an argument list as one command line that the platform's shell
// (cmd.exe on Windows, a POSIX shell elsewhere) splits back into the same
// arguments.
#include <string>
#include <vector>

namespace vidprune {

// An argument for a POSIX shell: bare when it holds only characters no shell
// treats specially, otherwise in single quotes ('\'' for a quote inside).
std::string posix_shell_quote(const std::string& arg);

// An argument for cmd.exe starting a program that splits its command line
// the way the C runtime does: in double quotes when it holds a blank or a
// character cmd treats specially, backslashes before a quote doubled, and
// cmd's own specials outside quotes escaped with ^.
std::string windows_cmd_quote(const std::string& arg);

// The arguments joined by blanks, each quoted for this platform's shell.
std::string shell_command_line(const std::vector<std::string>& args);

}  // namespace vidprune
