/*
 * Runs a program through the shell, waits for it to end and hands back its exit code with
 * everything it printed.
 */
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

struct TProgramResult {
    int ExitCode = -1;
    std::string Output; // standard output and standard error, interleaved
};

// Runs a program with arguments (each quoted for the shell) and collects what it prints.
inline TProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& environment = {}) {
    auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) {
            // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
            // escaped quote and opens it again: it's becomes 'it'\''s'.
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return q + "'";
    };
    // The environment goes in unquoted so that the shell reads it as NAME=value assignments for
    // this one command.
    std::string command = environment + " " + quote(program);
    for (const auto& a : args) {
        command += " " + quote(a);
    }
    command += " 2>&1";
    TProgramResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.Output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; otherwise the result is -1, the same as
    // when popen fails.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
