/*
 * Plays the far end of a line from memory: each byte written can move scripted replies into the
 * input queue, and each read takes one from its front without really waiting.
 */
#include "ScriptedLine.h"

#include <algorithm>

void ScriptedLine::answer(std::size_t afterBytes, std::vector<Reply> replies)
{
    script_.push_back({afterBytes, std::move(replies)});
    deliver();
}

void ScriptedLine::deliver()
{
    for (auto it = script_.begin(); it != script_.end();) {
        if (it->afterBytes <= written.size()) {
            input_.insert(input_.end(), it->replies.begin(), it->replies.end());
            it = script_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ScriptedLine::WriteData(const void *buffer, int count)
{
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    // Logged before the refusal check, so a refused write still shows its size.
    writeSizes.push_back(count);
    if (refuseWrites)
        return false;
    for (int i = 0; i < count; ++i) {
        written.push_back(bytes[i]);
        // Checked after each byte, so replies due at 3 bytes queue ahead of those due at 8 even
        // when one write carries both.
        deliver();
    }
    return true;
}

ReadResult ScriptedLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    waits.push_back(milliseconds);
    if (input_.empty())
        return ReadResult::TimedOut;
    const Reply r = input_.front();
    input_.pop_front();
    switch (r.kind) {
    case Reply::Byte:
        *buffer = r.byte;
        return ReadResult::Received;
    case Reply::Silence:
        return ReadResult::TimedOut;
    case Reply::Fail:
        return ReadResult::Failed;
    }
    return ReadResult::Failed;
}

void ScriptedLine::DiscardInput()
{
    discardsAt.push_back(written.size());
    // Only bytes that arrived can be dropped; a silence or failure still to come
    // is not input.
    const auto n = std::count_if(input_.begin(), input_.end(),
                                 [](const Reply &r) { return r.kind == Reply::Byte; });
    dropped += static_cast<std::size_t>(n);
    // script_ is untouched, so replies whose byte count is not reached yet still arrive later.
    input_.clear();
}
