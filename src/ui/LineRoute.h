#pragma once
// A Line that hands everything to one of two lines: the port itself, or a tap in
// front of it while a trace is open. Switching costs nothing while no trace is.

#include "controller/Line.h"

class LineRoute : public Line
{
  public:
    explicit LineRoute(Line &direct) : direct_(direct), current_(&direct) {}

    // Everything goes through `line` from now on; nullptr goes back to the direct line.
    void Through(Line *line) { current_ = line ? line : &direct_; }
    bool Direct() const { return current_ == &direct_; }

    bool WriteData(const void *buffer, int count) override
    {
        return current_->WriteData(buffer, count);
    }
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override
    {
        return current_->ReadByte(buffer, milliseconds);
    }
    void DiscardInput() override { current_->DiscardInput(); }

  private:
    Line &direct_;
    Line *current_;
};
