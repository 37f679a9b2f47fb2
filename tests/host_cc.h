// Compiling what a generator wrote with the host's C compiler, together with a small checker
// from tests/c that includes it and tests what its tables mean.
#pragma once

#include "harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Compiles tests/c/<checker> as ISO C in dir, where the generated file that it includes lies,
// then runs it there with args. A failed compilation fails the test.
inline kit::outcome compile_and_run(const kit::fs::path& dir, const std::string& checker,
                                    const std::vector<std::string>& args = {})
{
    const std::string source = std::string(DOSGEN_SOURCE_DIR) + "/tests/c/" + checker;
    const std::string exe = (dir / "checker").string();
    std::vector<std::string> args_cc = {"-std=c99", "-pedantic-errors"};
    // version.c and ahdtbl.c end without a line feed on purpose; every other pedantic check
    // stays on.
    if (DOSGEN_CC_NO_NEWLINE_EOF)
        args_cc.push_back("-Wno-newline-eof");
    args_cc.insert(args_cc.end(), {"-I", dir.string(), "-o", exe, source, "-lm"});
    kit::outcome cc = kit::run(kit::in(dir, DOSGEN_CC, args_cc));
    if (cc.status != 0) {
        ADD_FAILURE() << "the host C compiler rejects it:\n" << cc.err;
        return cc;
    }
    kit::command run_it = kit::in(dir, exe, args);
    run_it.for_target = true; // what the build's C compiler makes is the target's
    return kit::run(run_it);
}
