// zuv: music-typesetting preprocessor. Everything lives in zuvlib; main only
// hands over the command line and returns the exit status.
#include <string>
#include <vector>

#include "common/io.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
    zuv::RealIo io;
    std::vector<std::string> args(argv + 1, argv + argc);
    return zuv::run_zuv_then_exit(io, args);
}
