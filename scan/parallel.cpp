// The parallel walk: directories listed on worker threads and replayed in walk order.
//
// Listing threads take directories from their own stack (the first child on top) and, when
// that is empty, from a shared queue that busy threads feed while others are idle. Each lists
// a directory into a node of its own and then puts the figures and the children into the tree
// at once. The calling thread walks the tree depth first as walk_tree does and, at each
// directory, waits for its listing, notes the progress, traces a failed search, adds to the
// running total and counts the hard links: the tree, the trace lines and the progress are
// those of one thread. A search that stays silent for Scan_Dir_Limit ms is given up, and its
// thread, still caught in it, is replaced.
//
// The walk in order trails the listing, most of the tree still ahead of it once the last
// directory is listed. From then on the threads sum what is left in parallel: each subtree
// that holds no failure and no given-up search gets its figures at once, and the walking
// thread passes it as one step. A file with several names counts at its first name in walk
// order: the threads first note where each name of such a file stands in what is left, then
// count it there as they sum.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "scan/scan_private.h"
#include "shell/globals.h"

std::atomic<ULONG> Scan_Dir_Limit{2000};

namespace {

// scan_state of a node.
const uint32_t kQueued = 0;
const uint32_t kListed = 1;   // figures and children in place
const uint32_t kGivenUp = 2;  // its search stayed silent: zero figures, no children
const uint32_t kExtra = 4;    // with kListed: a failure or linked files wait in Walk::extras
const uint32_t kSummed = 8;   // with kListed: the subtree's figures are complete

// The walking thread sleeps this long when a listing is not there yet; a stop is seen then.
const auto kTick = std::chrono::milliseconds(2);

// While it waits, the walking thread looks this often at what the process reads from the
// device; this much in one look means the cache is cold and the device is what it waits for.
const int64_t kReadLook = 10;
const uint64_t kColdReads = 64 * 1024;

// A listing thread's buffer for search entries: most directories fit, and many threads' worth
// stays small beside the tree.
const ULONG kBuffer = 16 * 1024;

uint32_t state_of(DirNode* node)
{
    return std::atomic_ref<uint32_t>(node->scan_state).load();
}

void set_state(DirNode* node, uint32_t state)
{
    std::atomic_ref<uint32_t>(node->scan_state).store(state);
}

// A listed directory whose subdirectories are not all opened yet: its search stays open so
// they are opened relative to it, and its path is the start of theirs.
struct Parent {
    std::string path;
    HDIR search;
    std::atomic<uint32_t> left;  // subdirectories not yet opened
};

void let_go(Parent* parent)
{
    if (!parent || parent->left.fetch_sub(1) != 1) return;
    if (parent->search != HDIR_CREATE) DosFindClose(parent->search);
    delete parent;
}

struct Task {
    DirNode* node;
    Parent* parent;  // null for the root
};

struct Extra {
    APIRET failed;
    std::vector<LinkedFile> linked;
};

// One listing thread. Its lock keeps the walking thread's give-up and end apart from the
// moment the thread puts a listing into the tree. On cache lines of its own, as it is written
// for every directory.
struct alignas(64) Worker {
    std::mutex lock;
    std::vector<Task> stack;           // its own directories, the next on top
    DirNode* node = nullptr;           // the directory being listed
    std::atomic<int64_t> answered{0};  // steady_ms() of its search's last answer
    bool given_up = false;             // its listing was given up: it drops it and leaves
    std::atomic<bool> left{false};     // out of run_worker: waited for at the end of the walk
    TID tid = 0;                       // the walking thread's alone
};

// A directory ahead of the walk with files of several names, taken from Walk::extras.
struct Held {
    DirNode* node;
    std::vector<LinkedFile> linked;
};

// A subtree of what is left when the last directory is listed: summed by any thread, or left
// to the walk in order when its subdirectories are pieces of their own (after it).
struct Piece {
    DirNode* top;
    bool walked = false;
    std::vector<Held> held;  // in walk order
};

// Where a name stands in the walk ahead: its piece and directory there, its place in that.
typedef std::pair<uint64_t, uint64_t> Place;

Place place_of(size_t piece, size_t dir, size_t name)
{
    return {(uint64_t)piece << 32 | dir, name};
}

// The first place of each file with several names ahead of the walk.
const size_t kFirstShards = 64;
struct alignas(64) FirstShard {
    std::mutex lock;
    std::unordered_map<std::pair<uint64_t, uint64_t>, Place, FileIdHash> first;
};

// The failures and linked files of listed directories, in shards by directory: a tenth of the
// directories of a drive may hold linked files, and every listing thread hands them in.
const size_t kExtrasShards = 16;
struct alignas(64) ExtrasShard {
    std::mutex lock;
    std::unordered_map<const DirNode*, Extra> map;
};

// The flags every worker reads all the time are kept off the cache lines that change.
struct Walk {
    alignas(64) std::atomic<bool> stop{false};  // the scan ends without a tree
    std::atomic<bool> over{false};              // the tree is no longer the workers' to touch
    alignas(64) std::mutex queue_lock;
    std::condition_variable queue_wake;
    std::deque<Task> queue;  // directories any worker may take
    std::atomic<unsigned> idle{0};
    std::atomic<uint64_t> pending{1};  // directories not yet listed or given up; the root
    std::vector<std::shared_ptr<Worker>> workers;  // the walking thread's alone
    unsigned spares = 0;                           // replacements still allowed
    std::atomic<unsigned> live{0};                 // workers not given up
    std::atomic<unsigned> seated{0};               // workers inside run_worker, given up or not
    std::atomic<unsigned> given_up{0};
    ExtrasShard extras[kExtrasShards];
    std::mutex walk_lock;
    std::condition_variable walk_wake;
    alignas(64) std::atomic<DirNode*> awaited{nullptr};  // the listing the walking thread waits for
    std::atomic<bool> listed_all{false};                 // pending came to 0
    // The subtrees summed at the end; the walking thread's until it sets `summing`.
    bool summing = false;           // under queue_lock
    std::vector<Piece> pieces;      // in walk order
    const LinkSet* seen = nullptr;  // the files with several names counted before
    std::unique_ptr<FirstShard[]> firsts;
    alignas(64) std::atomic<size_t> next_take{0};
    std::atomic<size_t> takes_left{0};
    alignas(64) std::atomic<size_t> next_piece{0};
    std::atomic<size_t> pieces_left{0};
    int64_t next_check = 0;  // of silent searches
    unsigned for_cold = 0;   // threads still to start once the walk waits on the device
    int64_t last_read_look = 0;
    uint64_t reads = 0;  // the process's reads from the device at the last look
};

ExtrasShard& extras_of(Walk& w, const DirNode* node)
{
    return w.extras[(uintptr_t)node / sizeof(DirNode) % kExtrasShards];
}

FirstShard& first_of(Walk& w, const std::pair<uint64_t, uint64_t>& id)
{
    return w.firsts[FileIdHash()(id) % kFirstShards];
}

// The path of a task's directory, in the program's form.
void path_of(const Task& t, std::string* path)
{
    if (!t.parent) {
        *path = t.node->name;
        return;
    }
    *path = t.parent->path;
    *path += '\\';
    *path += t.node->name;
}

// Sums the subtree below `top` bottom up: a directory whose search failed or gave up is left
// to the walk in order, and so are the directories above it. Linked files are counted by now.
void sum_subtree(DirNode* top)
{
    struct Item {
        DirNode* node;
        uint32_t next;
        bool whole;  // everything so far summed
        uint64_t alloc, bytes, files;
    };
    std::vector<Item> items;
    items.push_back({top, 0, state_of(top) == kListed, 0, 0, 0});
    while (!items.empty()) {
        Item& it = items.back();
        if (it.next < it.node->child_count) {
            DirNode* child = &it.node->children[it.next++];
            items.push_back({child, 0, state_of(child) == kListed, 0, 0, 0});
            continue;
        }
        DirNode* node = it.node;
        bool whole = it.whole;
        if (whole) {
            node->tree_alloc += it.alloc;
            node->tree_bytes += it.bytes;
            node->tree_files += it.files;
            set_state(node, kListed | kSummed);
        }
        items.pop_back();
        if (items.empty()) break;
        Item& up = items.back();
        up.whole = up.whole && whole;
        up.alloc += node->tree_alloc;
        up.bytes += node->tree_bytes;
        up.files += node->tree_files;
    }
}

// Takes the linked files of a piece's directories from Walk::extras, in walk order, and notes
// where each name stands.
void take_piece(Walk& w, size_t index)
{
    Piece& piece = w.pieces[index];
    auto take = [&](DirNode* node) {
        uint32_t state = state_of(node);
        if (!(state & kExtra)) return;
        // Every listing is in: the map no longer changes, and each of its entries is this
        // piece's alone, so no lock is needed. Without a failure nothing is left to take
        // there; the end clears the map.
        Extra& extra = extras_of(w, node).map.find(node)->second;
        Held held{node, std::move(extra.linked)};
        if (!extra.failed) set_state(node, state & ~kExtra);
        for (size_t k = 0; k < held.linked.size(); ++k) {
            std::pair<uint64_t, uint64_t> id{held.linked[k].device, held.linked[k].inode};
            Place place = place_of(index, piece.held.size(), k);
            FirstShard& shard = first_of(w, id);
            std::lock_guard<std::mutex> hold(shard.lock);
            auto [it, fresh] = shard.first.emplace(id, place);
            if (!fresh && place < it->second) it->second = place;
        }
        piece.held.push_back(std::move(held));
    };
    take(piece.top);
    if (piece.walked) return;
    std::vector<std::pair<DirNode*, uint32_t>> stack{{piece.top, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->child_count) {
            stack.pop_back();
            continue;
        }
        DirNode* child = &node->children[next++];
        take(child);
        stack.push_back({child, 0});
    }
}

// Counts the linked files of a piece at their first names, then sums it.
void sum_piece(Walk& w, size_t index, ListingShares* shares)
{
    Piece& piece = w.pieces[index];
    for (size_t j = 0; j < piece.held.size(); ++j) {
        const Held& held = piece.held[j];
        for (size_t k = 0; k < held.linked.size(); ++k) {
            const LinkedFile& file = held.linked[k];
            std::pair<uint64_t, uint64_t> id{file.device, file.inode};
            // Nothing writes the table now: every note was made before any count.
            bool here = !w.seen->count(id) && first_of(w, id).first.at(id) == place_of(index, j, k);
            add_linked(held.node, file, here, shares);
        }
    }
    if (!piece.walked) sum_subtree(piece.top);
}

// Takes part in summing what is left: first the notes of every piece, then, once all are
// made, the counts and sums.
void sum_pieces(Walk& w)
{
    ListingShares shares;  // the linked files' types, handed in at the end
    for (size_t i; (i = w.next_take.fetch_add(1)) < w.pieces.size();) {
        take_piece(w, i);
        if (w.takes_left.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> hold(w.walk_lock);
            w.walk_wake.notify_all();
        }
    }
    {
        std::unique_lock<std::mutex> hold(w.walk_lock);
        w.walk_wake.wait(hold, [&] { return w.takes_left == 0; });
    }
    for (size_t i; (i = w.next_piece.fetch_add(1)) < w.pieces.size();) {
        sum_piece(w, i, &shares);
        if (w.pieces_left.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> hold(w.walk_lock);
            w.walk_wake.notify_all();
        }
    }
}

// The next directory for this worker, marked as being listed; false when the walk is over.
bool next_task(Walk& w, Worker& me, Task* t, std::string* path)
{
    {
        std::lock_guard<std::mutex> hold(me.lock);
        if (w.over) return false;
        if (!me.stack.empty()) {
            *t = me.stack.back();
            me.stack.pop_back();
            me.node = t->node;
            me.answered = steady_ms();
            path_of(*t, path);
            return true;
        }
    }
    {
        std::unique_lock<std::mutex> hold(w.queue_lock);
        ++w.idle;
        w.queue_wake.wait(hold, [&] { return !w.queue.empty() || w.over || w.summing; });
        --w.idle;
        if (w.over) return false;
        if (w.queue.empty()) {
            hold.unlock();
            sum_pieces(w);
            return false;  // every directory is listed
        }
        *t = w.queue.front();
        w.queue.pop_front();
    }
    std::lock_guard<std::mutex> hold(me.lock);
    if (w.over) {
        let_go(t->parent);
        return false;
    }
    me.node = t->node;
    me.answered = steady_ms();
    path_of(*t, path);
    return true;
}

// Puts a listing into the tree and the subdirectories on the worker's stack. me.lock held.
void publish(Walk& w, Worker& me, DirNode* node, const DirNode& listed, Listing* listing,
             std::string* path, HDIR search)
{
    node->children = listed.children;
    node->child_count = listed.child_count;
    node->own_alloc = listed.own_alloc;
    node->own_bytes = listed.own_bytes;
    node->own_files = listed.own_files;
    node->tree_alloc = listed.tree_alloc;
    node->tree_bytes = listed.tree_bytes;
    node->tree_files = listed.tree_files;
    if (node->child_count > 0) {
        Parent* parent = new Parent;
        parent->path = std::move(*path);
        parent->search = search;
        parent->left = node->child_count;
        for (uint32_t i = node->child_count; i-- > 0;)
            me.stack.push_back({&node->children[i], parent});
    } else if (search != HDIR_CREATE) {
        DosFindClose(search);
    }
    // Under me.lock, before any child can leave the stack and be listed.
    if (w.pending.fetch_add((uint64_t)node->child_count - 1) == 1 && node->child_count == 0)
        w.listed_all = true;
    uint32_t state = kListed;
    if (listing->failed || !listing->linked->empty()) {
        ExtrasShard& extras = extras_of(w, node);
        std::lock_guard<std::mutex> hold(extras.lock);
        extras.map[node] = Extra{listing->failed, std::move(*listing->linked)};
        state |= kExtra;
    }
    set_state(node, state);
}

// Gives the older half of the stack (the bigger subtrees, nearer the root) to idle workers.
void share(Walk& w, Worker& me)
{
    if (w.idle.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> hold(me.lock);
    if (w.over || me.stack.size() < 2) return;
    size_t half = me.stack.size() / 2;
    std::lock_guard<std::mutex> q(w.queue_lock);
    w.queue.insert(w.queue.end(), me.stack.begin(), me.stack.begin() + (long)half);
    me.stack.erase(me.stack.begin(), me.stack.begin() + (long)half);
    // One waiter per directory handed over: the others would only wake to find none.
    for (size_t i = 0; i < half; ++i)
        w.queue_wake.notify_one();
}

void list_tasks(Walk& w, Worker& me)
{
    std::vector<uint64_t> buffer(kBuffer / sizeof(uint64_t));
    std::vector<LinkedFile> linked;
    ListingShares shares;
    std::string path;
    Task t;
    while (next_task(w, me, &t, &path)) {
        DirNode listed;
        std::memset(&listed, 0, sizeof listed);
        linked.clear();
        Listing listing = {&linked, 0, 0, &w.stop, &me.answered, buffer.data(), kBuffer, nullptr};
        listing.home = t.node;
        listing.shares = &shares;
        HDIR search = HDIR_CREATE;
        APIRET rc = list_into(path.c_str(), &listed, &listing, &search);
        // The directory is open now (or failed): its parent's search may close.
        let_go(t.parent);
        bool kept, given_up;
        {
            std::lock_guard<std::mutex> hold(me.lock);
            me.node = nullptr;
            given_up = me.given_up;
            kept = !given_up && !w.over && rc == NO_ERROR;
            if (kept) publish(w, me, t.node, listed, &listing, &path, search);
        }
        if (!kept) {
            release_block(listed.children, listed.child_count);
            if (search != HDIR_CREATE) DosFindClose(search);
        }
        if (rc == ERROR_NOT_ENOUGH_MEMORY) w.stop = true;  // the process is ending
        if (given_up) return;
        if (kept && (w.awaited.load() == t.node || w.listed_all.load())) {
            std::lock_guard<std::mutex> hold(w.walk_lock);
            w.walk_wake.notify_one();
        }
        share(w, me);
    }
}

void run_worker(std::shared_ptr<Walk> walk, std::shared_ptr<Worker> me)
{
    {
        TreeBuilding building_here;
        list_tasks(*walk, *me);
    }
    me->left = true;
    std::lock_guard<std::mutex> hold(walk->walk_lock);
    --walk->seated;
    walk->walk_wake.notify_all();
}

// What a listing thread starts with; it owns its share of the walk until it leaves.
struct Seat {
    std::shared_ptr<Walk> walk;
    std::shared_ptr<Worker> me;
};

void seat_worker(void* arg)
{
    std::unique_ptr<Seat> seat((Seat*)arg);
    run_worker(std::move(seat->walk), std::move(seat->me));
}

bool start_worker(const std::shared_ptr<Walk>& walk)
{
    auto worker = std::make_shared<Worker>();
    ++walk->seated;
    Seat* seat = new Seat{walk, worker};
    int tid = _beginthread(seat_worker, nullptr, 0, seat);
    if (tid < 0) {
        delete seat;
        --walk->seated;
        return false;
    }
    worker->tid = (TID)tid;
    walk->workers.push_back(worker);
    ++walk->live;
    return true;
}

// Gives up every listing whose search has been silent for longer than the limit; each given
// up worker's stack goes to the others, and a spare takes its place.
void give_up_silent(const std::shared_ptr<Walk>& walk)
{
    Walk& w = *walk;
    int64_t now = steady_ms();
    int64_t limit = (int64_t)Scan_Dir_Limit.load();
    if (now < w.next_check) return;
    w.next_check = now + std::clamp<int64_t>(limit / 8, 1, 100);
    unsigned replace = 0;
    for (const auto& worker : w.workers) {
        std::lock_guard<std::mutex> hold(worker->lock);
        if (!worker->node || worker->given_up || now - worker->answered < limit) continue;
        worker->given_up = true;
        set_state(worker->node, kGivenUp);
        worker->node = nullptr;
        {
            std::lock_guard<std::mutex> q(w.queue_lock);
            w.queue.insert(w.queue.end(), worker->stack.begin(), worker->stack.end());
            w.queue_wake.notify_all();
        }
        worker->stack.clear();
        if (w.pending.fetch_sub(1) == 1) w.listed_all = true;
        --w.live;
        ++w.given_up;
        ++replace;
    }
    for (; replace > 0 && w.spares > 0; --replace, --w.spares)
        start_worker(walk);
}

// Starts the threads kept for a cold cache once the process is seen reading the device: a
// warm or small drive never pays for them.
void join_when_cold(const std::shared_ptr<Walk>& walk)
{
    Walk& w = *walk;
    if (!w.for_cold) return;
    int64_t now = steady_ms();
    if (now < w.last_read_look + kReadLook) return;
    uint64_t reads = 0;
    if (DosQueryStorageReads(&reads) != NO_ERROR) return;
    // As many bytes per look as kColdReads, however long since the last one.
    bool cold =
        (reads - w.reads) * (uint64_t)kReadLook >= kColdReads * (uint64_t)(now - w.last_read_look);
    w.reads = reads;
    w.last_read_look = now;
    if (!cold) return;
    // With memory gone the scan is ending; a thread would only ask for more.
    for (; w.for_cold > 0 && !memory_gone(); --w.for_cold)
        if (!start_worker(walk)) break;
    w.for_cold = 0;
}

// Waits until the node is listed or given up; kQueued when the scan stops.
uint32_t wait_listed(const std::shared_ptr<Walk>& walk, DirNode* node)
{
    Walk& w = *walk;
    bool long_wait = false;
    for (;;) {
        uint32_t state = state_of(node);
        if (state != kQueued) return state;
        if (DosQueryThreadStop() || w.stop) {
            w.stop = true;
            return kQueued;
        }
        give_up_silent(walk);
        join_when_cold(walk);
        if (ProvisionalWalk* shown = provisional_walk()) provisional_tick(shown, true);
        if (w.live == 0) {
            // Every worker is caught in a silent search and none may replace them.
            set_state(node, kGivenUp);
            return kGivenUp;
        }
        std::unique_lock<std::mutex> hold(w.walk_lock);
        // A short wait goes by the clock; only a longer one is worth a wake-up per listing.
        if (long_wait) w.awaited = node;
        if (state_of(node) == kQueued) w.walk_wake.wait_for(hold, kTick);
        w.awaited = nullptr;
        long_wait = true;
    }
}

// Enters one listed directory as walk_tree's enter does; ERROR_INTERRUPT when stopped.
APIRET enter_listed(const std::shared_ptr<Walk>& walk, DirNode* node, LinkSet* seen,
                    ListingShares* shares)
{
    note_progress();
    uint32_t state = wait_listed(walk, node);
    // As one thread would see the stop right after the directory's search.
    if (state == kQueued || DosQueryThreadStop()) {
        walk->stop = true;
        return ERROR_INTERRUPT;
    }
    if (state == kGivenUp) {
        search_failed(ERROR_TIMEOUT);
        return NO_ERROR;
    }
    scanned_bytes += node->own_alloc;
    if (state & kExtra) {
        Extra extra;
        {
            ExtrasShard& extras = extras_of(*walk, node);
            std::lock_guard<std::mutex> hold(extras.lock);
            auto it = extras.map.find(node);
            extra = std::move(it->second);
            extras.map.erase(it);
        }
        if (extra.failed) search_failed(extra.failed);
        scanned_bytes += count_links(node, extra.linked, seen, shares);
    }
    return NO_ERROR;
}

struct Frame {
    DirNode* node;
    uint32_t next;  // the next child to enter
};

// Once every directory is listed, the subtrees the walk has still to enter are summed by all
// threads: cut into pieces, the directories above the pieces left to the walk. Their sizes are
// not known, so there are many more pieces than threads, lest one large piece set the pace.
void sum_rest(Walk& w, const std::vector<Frame>& frames, const LinkSet* seen)
{
    std::vector<Piece> pieces;  // the innermost frame's subdirectories come first in the walk
    for (size_t k = frames.size(); k-- > 0;)
        for (uint32_t i = frames[k].next; i < frames[k].node->child_count; ++i)
            pieces.push_back({&frames[k].node->children[i]});
    const size_t enough = 128 * (w.workers.size() + 1);
    size_t summed = pieces.size();
    for (int level = 0; level < 12 && summed < enough; ++level) {
        std::vector<Piece> below;
        bool split = false;
        for (Piece& piece : pieces) {
            DirNode* top = piece.top;
            bool leaf = piece.walked || top->child_count == 0;
            below.push_back(std::move(piece));
            if (leaf) continue;
            below.back().walked = split = true;
            summed += top->child_count - 1;
            for (uint32_t i = 0; i < top->child_count; ++i)
                below.push_back({&top->children[i]});
        }
        if (!split) break;
        pieces.swap(below);
    }
    w.pieces = std::move(pieces);
    w.takes_left = w.pieces_left = w.pieces.size();
    w.seen = seen;
    w.firsts.reset(new FirstShard[kFirstShards]);
    {
        std::lock_guard<std::mutex> q(w.queue_lock);
        w.summing = true;
        w.queue_wake.notify_all();
    }
    sum_pieces(w);
    std::unique_lock<std::mutex> hold(w.walk_lock);
    w.walk_wake.wait(hold, [&] { return w.pieces_left == 0; });
}

// A summed subtree the walk passes in one step when the progress stays within one percent
// over it, as it would directory by directory; otherwise it is walked, its figures again the
// directory's own until its subdirectories are added.
bool pass_summed(DirNode* node)
{
    uint64_t seen = scanned_bytes;
    uint64_t used = drive_used;
    if (progress_of(seen, used) == progress_of(seen + node->tree_alloc, used)) {
        note_progress();
        scanned_bytes += node->tree_alloc;
        return true;
    }
    node->tree_alloc = node->own_alloc;
    node->tree_bytes = node->own_bytes;
    node->tree_files = node->own_files;
    return false;
}

APIRET replay(const std::shared_ptr<Walk>& walk, DirNode* root)
{
    LinkSet seen;
    ListingShares shares;  // the linked files' type sums, handed in at the end
    std::vector<Frame> frames;
    ProvisionalWalk* shown = provisional_walk();
    if (shown)
        shown->progress = [&frames, shown](bool entering, DirNode* partial, bool* walking) {
            return walk_progress(frames, shown->depth, entering, partial, walking);
        };
    APIRET rc = enter_listed(walk, root, &seen, &shares);
    frames.push_back({root, 0});
    if (shown && rc == NO_ERROR) provisional_enter(shown, 0, root);
    bool summed = false;
    while (rc == NO_ERROR && !frames.empty()) {
        if (!summed && walk->listed_all.load(std::memory_order_acquire)) {
            sum_rest(*walk, frames, &seen);
            summed = true;
        }
        Frame& top = frames.back();
        if (top.next < top.node->child_count) {
            DirNode* child = &top.node->children[top.next++];
            if ((state_of(child) & kSummed) && pass_summed(child)) {
                DirNode* parent = top.node;
                if (shown) {
                    // Entered and left as the walk does it, its subdirectories all complete.
                    frames.push_back({child, child->child_count});
                    provisional_enter(shown, frames.size() - 1, child);
                    frames.pop_back();
                }
                add_subtree(parent, child);
                if (shown) provisional_leave(shown, frames.size());
                if (DosQueryThreadStop()) {
                    walk->stop = true;
                    rc = ERROR_INTERRUPT;
                }
                continue;
            }
            rc = enter_listed(walk, child, &seen, &shares);
            frames.push_back({child, 0});
            if (shown && rc == NO_ERROR) provisional_enter(shown, frames.size() - 1, child);
            continue;
        }
        DirNode* done = top.node;
        frames.pop_back();
        if (frames.empty()) break;
        add_subtree(frames.back().node, done);
        if (shown) provisional_leave(shown, frames.size());
    }
    return rc;
}

// Ends the workers' part: from here on none of them touches the tree; what they still hold
// open is let go.
void finish(Walk& w)
{
    w.over = true;
    {
        std::lock_guard<std::mutex> q(w.queue_lock);
        w.queue_wake.notify_all();
    }
    // A worker adds to its stack or the queue only under its lock and while the walk is not
    // over, so once each stack is emptied under its lock, the queue is the last to empty.
    for (const auto& worker : w.workers) {
        std::lock_guard<std::mutex> hold(worker->lock);
        for (const Task& t : worker->stack)
            let_go(t.parent);
        worker->stack.clear();
    }
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> q(w.queue_lock);
        left.swap(w.queue);
    }
    for (const Task& t : left)
        let_go(t.parent);
    for (ExtrasShard& extras : w.extras) {
        std::lock_guard<std::mutex> hold(extras.lock);
        extras.map.clear();
    }
    // The others leave at once; one caught in the kernel since a stop is left behind.
    std::unique_lock<std::mutex> hold(w.walk_lock);
    w.walk_wake.wait_for(hold, std::chrono::milliseconds(100),
                         [&] { return w.seated == w.given_up; });
    hold.unlock();
    // Waited for, their buffers are gone before the tree is handed out; a thread left behind
    // goes when it ends.
    for (const auto& worker : w.workers)
        if (worker->left) DosWaitThread(&worker->tid, DCWW_WAIT);
}

}  // namespace

DirNode* walk_tree_parallel(const char* path, unsigned threads, unsigned most)
{
    if (threads < 1) threads = 1;
    most = std::max(most, threads);
    TreeBuilding building_here;
    DirNode* root = new_root(path);
    if (!root) return nullptr;
    auto walk = std::make_shared<Walk>();
    walk->spares = threads;
    walk->queue.push_back({root, nullptr});
    // Threads for a cold cache only where the reads from the device can be told.
    walk->last_read_look = steady_ms();
    if (DosQueryStorageReads(&walk->reads) != NO_ERROR) most = threads;
    for (unsigned i = 0; i < threads; ++i)
        if (!start_worker(walk)) break;
    if (walk->workers.size() == threads) walk->for_cold = most - threads;
    if (walk->workers.empty()) {
        free_tree(root);
        return walk_tree(path);
    }
    APIRET rc = replay(walk, root);
    finish(*walk);
    if (rc != NO_ERROR) {
        free_tree(root);
        return nullptr;
    }
    return root;
}
