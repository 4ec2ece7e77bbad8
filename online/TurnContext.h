// `TurnContext`: the record of the running online turn, made by the first server state. So far the
// marks of the app going to the background and back during the turn; the turn's counters and
// inputs come with the turn rules. Depends on nothing.
#pragma once

struct TurnContext {
    bool didBGhappen = false;
    bool didFGHappen = false;
};
