#pragma once

/** Where the last generation request stands. A new request starts at requested; each ends in
    completed, cancelled or failed, which it keeps until the next one. */
enum class GenerationState
{
    none,
    requested,
    acknowledged,
    completed,
    cancelled,
    failed
};

/** A request is out and its result has not come yet. */
constexpr bool isAwaitingResult (GenerationState state) noexcept
{
    return state == GenerationState::requested || state == GenerationState::acknowledged;
}

/** The last request ended: completed, cancelled or failed. */
constexpr bool hasEnded (GenerationState state) noexcept
{
    return state == GenerationState::completed || state == GenerationState::cancelled
           || state == GenerationState::failed;
}
