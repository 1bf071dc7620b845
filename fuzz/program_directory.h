// A scratch program directory for the file loaders: the program path points
// into a fresh temporary directory holding one file, opened as the door's
// directory as a run's start opens it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

class ProgramDirectory {
public:
    ProgramDirectory(std::string fileName, const std::vector<std::uint8_t>& contents);

    // The file's bytes now, or nothing when it is gone.
    std::optional<std::vector<std::uint8_t>> File() const { return temp.Read(fileName); }
    // True when the directory holds the file and nothing else.
    bool OnlyTheFile() const { return temp.Entries() == std::vector<std::string>{fileName}; }

private:
    platform::TempDirectory temp;
    std::string fileName;
};

// The open file descriptors of this process.
std::set<int> OpenDescriptors();
// A program that ends leaves its files to the system to close; within one fuzz
// process that is our job, or every ended run would cost a descriptor.
void CloseDescriptorsNotIn(const std::set<int>& before);
