#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

namespace quillfen::test {

// A program's drawings, counted as another thread sees them come, and what a breathing stone's
// drawing and its rest look like in that count.
class DrawingCount {
public:
    std::size_t drawings() const { return drawings_.load(); }

    // Whether the program draws again and again: three times at least half a second apart within
    // sixteen seconds, as a breathing stone does (a first drawing may be one of a window uncovered).
    // A stone draws only where its breath has moved it a whole pixel, three or four times a
    // six-second breath; one that rests where a breath in ends moves first where the breath after
    // ends, six seconds after it is shown.
    bool keepsDrawing() const;
    // Whether it has stopped drawing by `settle` from now: four seconds without a drawing follow
    // it. A second four are granted for one drawing a program's own minute may bring.
    bool restWithin(std::chrono::milliseconds settle) const;

protected:
    void counted(std::size_t more = 1) { drawings_ += more; }

private:
    std::atomic<std::size_t> drawings_{0};
};

}  // namespace quillfen::test
