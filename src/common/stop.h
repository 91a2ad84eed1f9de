// The orderly stop: thrown by stop1 and turned into exit status 1 by main.
#pragma once

namespace zuv {

struct Stop {
    int status = 1;
};

}  // namespace zuv
