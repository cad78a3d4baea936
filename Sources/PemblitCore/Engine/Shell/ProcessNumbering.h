#pragma once

// Gives numbers to recorded processes, one series shared by agents and git runs.

#include <cstdint>

namespace pemblit {

class ProcessNumbering {
public:
    virtual ~ProcessNumbering() = default;

    virtual int64_t nextProcess() = 0;
};

} // namespace pemblit
