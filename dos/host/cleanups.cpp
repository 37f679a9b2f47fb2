// The list of cleanups at an ending signal, the same on every host.
#include "cleanups.h"

#include "ending.h"

namespace dos {

namespace {

// The cleanups, latest first. Nodes are only ever added at the head, with the signals held,
// and never freed: the handler always walks a whole list.
struct cleanup_node {
    ending_cleanup run;
    cleanup_node* next;
};
cleanup_node* volatile cleanups = nullptr;

bool handler_in_place = false;

} // namespace

void at_ending_signal(ending_cleanup cleanup)
{
    ending_signals_held hold;
    if (!handler_in_place)
        handler_in_place = put_ending_handler_in_place();
    cleanups = new cleanup_node{cleanup, cleanups};
}

void run_cleanups(bool forget) noexcept
{
    for (cleanup_node* n = cleanups; n != nullptr; n = n->next)
        n->run();
    if (forget)
        cleanups = nullptr;
}

} // namespace dos
