#pragma once
// The cross-process record of the single-instance channel and the rules of
// its argument area. Shared with other processes of the same executable
// (possibly other builds), so the layout is fixed byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kArgumentAreaSize = 1040;

// 1052 bytes, little-endian. The header is written once by the first
// instance; the argument area by each later instance.
struct SingleInstanceBlock {
    std::uint32_t listenerThreadId;
    std::uint32_t firstProcessId;
    std::uint32_t forwardMessage;  // registered message for hand-over and reply
    // Each argument's bytes and one zero byte, in order; the rest zero.
    unsigned char argumentArea[kArgumentAreaSize];
};
static_assert(sizeof(SingleInstanceBlock) == 1052, "the block's size is shared with other processes");
static_assert(offsetof(SingleInstanceBlock, listenerThreadId) == 0, "shared layout");
static_assert(offsetof(SingleInstanceBlock, firstProcessId) == 4, "shared layout");
static_assert(offsetof(SingleInstanceBlock, forwardMessage) == 8, "shared layout");
static_assert(offsetof(SingleInstanceBlock, argumentArea) == 12, "shared layout");

// The name of the channel's objects: the executable's full path with every
// byte "\" made "_" (kernel object names may not contain "\").
std::string channelName(const std::string& modulePath);

// Fills `area` with the arguments, each followed by a zero byte, and zeros.
// False, leaving `area` untouched, when they need more than the area holds
// (one more zero byte ends the list).
bool writeArguments(const std::vector<std::string>& arguments, unsigned char (&area)[kArgumentAreaSize]);

// The arguments an area holds. The list ends at two zero bytes in a row, so
// an empty argument after another one cannot be told from the end, and an
// area without arguments reads as one empty argument. Whatever the area
// holds, at most positions 0 to 1038 are examined; an argument unfinished
// by then is dropped.
std::vector<std::string> readArguments(const unsigned char (&area)[kArgumentAreaSize]);

// The exact list beside the area: a later start writes it into a mapping of
// its own (the channel name, "_upr_wide_", its thread id in decimal, "_"
// and a random key in decimal that only its hand-over tells), so
// that a first instance that knows it can hand `secondaryMain` what `main`
// would have got, empty arguments and characters outside the code page
// included. First instances that do not know it read the area alone.
// Little-endian: the later start's thread id (4 bytes), the copy flag (4
// bytes, set to 1 by the first instance once it has read the record), the
// number of UTF-16 code units that follow (4 bytes), then each argument's
// code units and one zero unit, in order.
constexpr std::size_t kWideRecordHeaderSize = 12;
constexpr std::size_t kWideRecordCopiedOffset = 4;
// No command line holds more than 32,767 characters, so no list needs more
// units (each argument's end included); a record larger than that is none.
constexpr std::size_t kWideRecordUnitLimit = 32768;
constexpr std::size_t kWideRecordSizeLimit = kWideRecordHeaderSize + 2 * kWideRecordUnitLimit;

// The record's bytes for `arguments` sent by thread `threadId`, the copy flag 0.
std::string wideRecord(std::uint32_t threadId, const std::vector<std::u16string>& arguments);

// The arguments of a record of `size` bytes, when it is whole, was written
// by thread `threadId`, needs no more units than a command line can hold,
// and only zeros follow it; false otherwise (`arguments` is then
// unspecified).
bool readWideRecord(const unsigned char* bytes, std::size_t size, std::uint32_t threadId,
                    std::vector<std::u16string>& arguments);
