/* Merging one tree into another (merge, exclusion, exclusive or), walked with an explicit
   stack of tree pairs. */
#include <vector>

#include "tltree_internal.h"
#include "tlguard_cxx.h"

using namespace tltree;

namespace {

struct Frame {
    tlTree *dst;
    tlTreeItem *h;    /* walk handle of the source */
    tlTreeItem *item; /* current source item */
};

/* Moves a source item to the end of dst (made when NULL); dst refusing it drops it. */
void move_item(tlTree *&dst, tlTreeItem *it)
{
    if (tlTree *p = parent_of(it))
        detach(p, it);
    if (!dst)
        dst = tlTreeMake();
    if (!dst || !attach(dst, it))
        tlDestroy(it);
}

} // namespace

tlTree *_tlTreeMerge(tlTree *dst, tlTree *src, int64_t mode, tlTreeFindFn find,
                     tlTreeFirstFn first, tlTreeNextFn next)
{
    if (!find || !as_tree(src) || (dst && !as_tree(dst)))
        return dst;
    if (!first)
        first = tlTreeFirst;
    if (!next)
        next = tlTreeNext;
    /* Out of memory, the merge stops where it is: what moved so far stays moved. */
    tl::guarded([&] {
        std::vector<Frame> stack;
        Frame top{dst, nullptr, nullptr};
        top.item = first(src, &top.h);
        stack.push_back(top);
        while (!stack.empty()) {
            Frame &f = stack.back();
            tlTreeItem *it = f.item;
            if (!it) {
                stack.pop_back();
                continue;
            }
            tlTreeItem *nh = f.h;
            f.item = next(&nh);
            f.h = nh;
            tlTreeItem *match = find(f.dst, it);
            if (tlTree *mt = as_tree(match)) {
                if (tlTree *st = as_tree(it)) {
                    Frame sub{mt, nullptr, nullptr};
                    sub.item = first(st, &sub.h);
                    stack.push_back(sub);
                }
            } else if (!match) {
                if (mode != 1) {
                    tlTree *&target = (stack.size() == 1) ? dst : stack.back().dst;
                    move_item(target, it);
                    stack.back().dst = target;
                }
            } else if (mode == 1) {
                tlTreeDelete(parent_of(it), it);
                tlTreeDelete(parent_of(match), match);
            } else if (mode != 0) {
                tlTreeDelete(parent_of(match), match);
            }
        }
    });
    return dst;
}
