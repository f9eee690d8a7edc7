#pragma once

// The moves of one operation, kept small: long programs hold hundreds of thousands of moves, and
// what the application hands over (a move object, a frame object, their shared-pointer blocks) and
// what the kernels read from it (the path with its arc parameters) take a kilobyte a move.
//
// A move is a fixed record (its class, flags, end point, end time and duration) plus the values few
// moves have, in a side table: a start point unless the move starts where the previous one ended,
// arc and helix parameters, a turning axis, a speed factor, a kind or mode other than the usual, a
// wire's second frame. Orientations are kept once per change in a table of their own. Everything
// else (the path, the move object the interface hands back) is derived when asked.

#include "twVornal/model/twMovePath.h"

#include "twVornalInterface/vnMoveDef.h"

#include "misc/twAutoPointer.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Vornal {

class twMoveList {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // A copy of a move that ReadMove accepted, lasting the given time from the end of the last one.
    void Append(const vnMoveDef& move, double duration);
    // Takes back the move appended last, as if it had never been appended.
    void RemoveLast();

    // Times measured from the operation's start.
    double Start(std::size_t move) const { return move == 0 ? 0.0 : records_[move - 1].end; }
    double End(std::size_t move) const { return records_[move].end; }
    double Duration(std::size_t move) const { return End(move) - Start(move); }
    // The first move that ends at or after the time, size() when none.
    std::size_t FirstEndingFrom(double time) const;

    bool IsRapid(std::size_t move) const;
    bool IsJump(std::size_t move) const;
    twMoveShape::Type Type(std::size_t move) const;
    // Every orientation a move starts or ends with, as handed over, each change once.
    const std::vector<Quaternion>& Orientations() const { return orientations_; }

    // What the kernels read: the path (and the guide and turning axis) as ReadMove made it.
    twMoveShape Shape(std::size_t move) const;
    // Shape(move).path.Length(), without building the path for a straight move: a run asks it of
    // every move it passes, also where it only replays.
    double PathLength(std::size_t move) const;
    // A new object of the class and with the values the application handed over, its duration and
    // end time filled in.
    misc::twAutoPointer<vnMoveDef> Definition(std::size_t move) const;

    // Bytes held, the reserve of the tables included.
    std::uint64_t MemoryBytes() const;
    // What one move takes once appended, for charging a file's moves before any is built: at least
    // its record; at most also two orientations and every side value its classes can have, with
    // the room the tables reserve as they grow.
    static std::size_t LeastBytesPerMove();
    static std::size_t MostBytesFor(const vnMoveDef& move);

private:
    struct Values;

    Values Decode(std::size_t move) const;

    // 40 bytes: the end point, where the move's orientations and side values are, its times.
    struct Record {
        float endX = 0;
        float endY = 0;
        float endZ = 0;
        // Index of the start orientation; the end orientation is the next entry when the move turns.
        std::uint32_t orientation = 0;
        double end = 0;
        float duration = 0;
        // Offset of the move's side values in words_.
        std::uint32_t extra = 0;
        // Which side values the move has (twMoveList.cpp lists them).
        std::uint16_t pieces = 0;
        // Move class, frame class, rapid, jump, turns.
        std::uint8_t classes = 0;
        std::uint8_t spare = 0;
    };

    // In blocks, not one array: a long program grows by millions of records, and an array's
    // doubling copies all of them at once, a pause the user sees while the program opens.
    std::deque<Record> records_;
    std::vector<Quaternion> orientations_;
    std::vector<std::uint32_t> words_;
};

} // namespace Vornal
