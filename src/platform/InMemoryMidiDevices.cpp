/*
 * Keeps named MIDI inputs and outputs in memory behind the device seam, with a thread that
 * delivers injected messages. The object and its connections share one Core, whose mutex guards
 * the device list, the open inputs and the queue. inject() queues a message under its due time;
 * run() takes it out and calls the started connections of that input. Output needs no thread:
 * send_message_now records the message and calls the receiver directly. callback_lock and
 * receiver_lock are taken before mutex, and callbacks run with mutex released.
 */
#include "platform/InMemoryMidiDevices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qdk_platform
{
namespace
{
using Clock = std::chrono::steady_clock;
const juce::String identifier_prefix_in ("vx-mem-in-");
const juce::String identifier_prefix_out ("vx-mem-out-");

// Identifiers are unique across all sets, so that several sets can be combined into one seam.
std::atomic<int> next_identifier{1};
} // namespace

class InMemoryInputConnection;

struct InMemoryMidiDevices::Core
{
    // One listed input or output. Connections look it up by identifier on each use instead of
    // keeping a pointer, because adding or removing devices can move the vector's elements.
    struct Device
    {
        juce::MidiDeviceInfo info;
        bool is_input = false;
        bool fail_to_open = false;
        int open_count = 0;
        std::vector<juce::MidiMessage> sent;
        // Shared so that a sender's copy keeps the function alive while it runs, even if the
        // receiver replaces itself during that call.
        std::shared_ptr<Receiver> receiver;
    };

    struct Delivery
    {
        juce::String input;
        juce::MidiMessage message;
    };

    mutable std::mutex mutex;
    // One condition serves the delivery thread, wait_until_idle and wait_for_sent, so changes are
    // announced with notify_all: notify_one could wake the wrong waiter.
    mutable std::condition_variable changed;
    std::recursive_mutex callback_lock; // held while input callbacks run; taken before mutex
    std::recursive_mutex receiver_lock; // held while an output receiver runs; taken before mutex

    std::vector<Device> devices;                  // listing order
    std::vector<InMemoryInputConnection*> inputs; // every open input connection
    // Ordered by due time, then by sequence number: two messages due at the same instant with
    // numbers 4 and 5 leave as 4, 5, while a later injection with an earlier due time goes in
    // front.
    std::map<std::pair<Clock::time_point, uint64_t>, Delivery> queue;
    uint64_t next_sequence = 0;
    // True from the moment a message leaves the queue until its callbacks have returned. Without
    // it an empty queue would look idle while a callback still runs.
    bool delivering = false;
    bool quit = false;
    std::thread thread;

    Device* find (const juce::String& id)
    {
        for (auto& d : devices)
            if (d.info.identifier == id)
                return &d;
        return nullptr;
    }

    const Device* find (const juce::String& id) const { return const_cast<Core*> (this)->find (id); }

    juce::MidiDeviceInfo add (const juce::String& name, bool input)
    {
        std::lock_guard lock (mutex);
        Device d;
        d.is_input = input;
        // The first pair added in a process gets "vx-mem-in-1" and "vx-mem-out-2": both kinds
        // share the counter, and a removed device's number is not handed out again.
        d.info = {name, (input ? identifier_prefix_in : identifier_prefix_out) + juce::String (next_identifier++)};
        devices.push_back (d);
        return d.info;
    }

    void run();
};

class InMemoryInputConnection final : public qdk_midi::MidiInputConnection
{
public:
    InMemoryInputConnection (std::shared_ptr<InMemoryMidiDevices::Core> c, juce::MidiDeviceInfo i,
                             qdk_midi::MidiInputConnectionCallback& cb)
        : core (std::move (c))
        , info (std::move (i))
        , callback (cb)
    {
    }

    ~InMemoryInputConnection() override
    {
        // Waits for a delivery in progress on another thread, so the callback never outlives us.
        std::lock_guard callbacks (core->callback_lock);
        std::lock_guard lock (core->mutex);
        // Taken out under mutex, so run() no longer finds this pointer. The device itself may
        // already be removed, in which case there is no count to lower.
        std::erase (core->inputs, this);
        if (auto* d = core->find (info.identifier))
            --d->open_count;
    }

    juce::MidiDeviceInfo get_device_info() const override { return info; }

    // An open connection receives nothing before this; messages that come due earlier are dropped
    // for it, not kept.
    void start() override
    {
        std::lock_guard lock (core->mutex);
        started = true;
    }

    void stop() override
    {
        // Makes a stop from another thread wait until a running callback has ended. The lock is
        // recursive, so a callback can stop its own connection.
        std::lock_guard callbacks (core->callback_lock);
        std::lock_guard lock (core->mutex);
        started = false;
    }

    std::shared_ptr<InMemoryMidiDevices::Core> core;
    juce::MidiDeviceInfo info;
    qdk_midi::MidiInputConnectionCallback& callback;
    bool started = false; // guarded by core->mutex
};

class InMemoryOutputConnection final : public qdk_midi::MidiOutputConnection
{
public:
    InMemoryOutputConnection (std::shared_ptr<InMemoryMidiDevices::Core> c, juce::MidiDeviceInfo i)
        : core (std::move (c))
        , info (std::move (i))
    {
    }

    ~InMemoryOutputConnection() override
    {
        std::lock_guard lock (core->mutex);
        if (auto* d = core->find (info.identifier))
            --d->open_count;
    }

    juce::MidiDeviceInfo get_device_info() const override { return info; }

    void send_message_now (const juce::MidiMessage& message) override
    {
        // Held across both the recording and the receiver call, so messages from several threads
        // reach the receiver in the order they were recorded. Being recursive, it lets a receiver
        // send again from inside its call.
        std::lock_guard receiving (core->receiver_lock);
        std::shared_ptr<InMemoryMidiDevices::Receiver> receiver;
        {
            std::lock_guard lock (core->mutex);
            auto* d = core->find (info.identifier);
            if (d == nullptr)
                return;
            d->sent.push_back (message);
            receiver = d->receiver;
        }
        core->changed.notify_all();

        if (receiver != nullptr && *receiver)
            (*receiver) (message);
    }

    void send_block_of_messages_now (const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            send_message_now (metadata.getMessage());
    }

private:
    std::shared_ptr<InMemoryMidiDevices::Core> core;
    juce::MidiDeviceInfo info;
};

void InMemoryMidiDevices::Core::run()
{
    std::unique_lock lock (mutex);

    for (;;)
    {
        if (quit)
            return;

        if (queue.empty())
        {
            changed.wait (lock);
            continue;
        }

        const auto due = queue.begin()->first.first;
        if (Clock::now() < due)
        {
            // Sleeps until the earliest message is due, but an injection or shutdown wakes it
            // early and the loop looks at the front again. With one message due in 500 ms, a new
            // one due in 10 ms thus gets its turn first.
            changed.wait_until (lock, due);
            continue;
        }

        auto delivery = std::move (queue.begin()->second);
        queue.erase (queue.begin());
        delivering = true;
        // Released before callback_lock is taken: stop() and the input connection's destructor
        // take callback_lock first and then mutex, so holding mutex here could deadlock. It also
        // lets a callback call inject() or get_sent().
        lock.unlock();

        {
            std::lock_guard callbacks (callback_lock);
            std::vector<InMemoryInputConnection*> targets;
            {
                std::lock_guard relock (mutex);
                if (find (delivery.input) != nullptr)
                    for (auto* c : inputs)
                        if (c->started && c->info.identifier == delivery.input)
                            targets.push_back (c);
            }

            for (auto* c : targets)
            {
                // A callback may close another connection of the same input; skip what is gone.
                bool still_open = false;
                {
                    std::lock_guard relock (mutex);
                    still_open = std::find (inputs.begin(), inputs.end(), c) != inputs.end() && c->started;
                }
                if (still_open)
                    c->callback.handle_incoming_midi (*c, delivery.message);
            }
        }

        lock.lock();
        delivering = false;
        changed.notify_all();
    }
}

InMemoryMidiDevices::InMemoryMidiDevices()
    : core (std::make_shared<Core>())
{
    core->thread = std::thread ([c = core.get()] { c->run(); });
}

InMemoryMidiDevices::~InMemoryMidiDevices()
{
    {
        std::lock_guard lock (core->mutex);
        // Set under mutex so that run() cannot miss the change between testing quit and starting
        // to wait. Messages still queued are discarded, not delivered.
        core->quit = true;
        core->devices.clear(); // connections that outlive us go quiet
        core->queue.clear();
    }
    core->changed.notify_all();

    if (core->thread.get_id() == std::this_thread::get_id())
        core->thread.detach();
    else
        core->thread.join();
}

juce::MidiDeviceInfo InMemoryMidiDevices::add_input (const juce::String& name)
{
    return core->add (name, true);
}

juce::MidiDeviceInfo InMemoryMidiDevices::add_output (const juce::String& name)
{
    return core->add (name, false);
}

InMemoryMidiDevices::Pair InMemoryMidiDevices::add_pair (const juce::String& name)
{
    return {add_input (name), add_output (name)};
}

bool InMemoryMidiDevices::remove_device (const juce::String& identifier)
{
    std::lock_guard lock (core->mutex);
    auto it = std::find_if (core->devices.begin(), core->devices.end(),
                            [&] (const auto& d) { return d.info.identifier == identifier; });
    if (it == core->devices.end())
        return false;
    // Messages already queued for the device stay there until due and are then dropped by run(),
    // so wait_until_idle can still wait for them.
    core->devices.erase (it);
    return true;
}

juce::String InMemoryMidiDevices::find_input (const juce::String& name) const
{
    std::lock_guard lock (core->mutex);
    for (const auto& d : core->devices)
        if (d.is_input && d.info.name == name)
            return d.info.identifier;
    return {};
}

juce::String InMemoryMidiDevices::find_output (const juce::String& name) const
{
    std::lock_guard lock (core->mutex);
    for (const auto& d : core->devices)
        if (!d.is_input && d.info.name == name)
            return d.info.identifier;
    return {};
}

void InMemoryMidiDevices::set_fail_to_open (const juce::String& identifier, bool fail)
{
    std::lock_guard lock (core->mutex);
    if (auto* d = core->find (identifier))
        d->fail_to_open = fail;
}

bool InMemoryMidiDevices::is_input_open (const juce::String& identifier) const
{
    std::lock_guard lock (core->mutex);
    auto* d = core->find (identifier);
    return d != nullptr && d->is_input && d->open_count > 0;
}

bool InMemoryMidiDevices::is_output_open (const juce::String& identifier) const
{
    std::lock_guard lock (core->mutex);
    auto* d = core->find (identifier);
    return d != nullptr && !d->is_input && d->open_count > 0;
}

bool InMemoryMidiDevices::inject (const juce::String& input_identifier, const juce::MidiMessage& message, int delayMs)
{
    {
        std::lock_guard lock (core->mutex);
        auto* d = core->find (input_identifier);
        if (d == nullptr || !d->is_input)
            return false;

        const auto due = Clock::now() + std::chrono::milliseconds (juce::jmax (0, delayMs));
        core->queue.emplace (std::make_pair (due, core->next_sequence++), Core::Delivery{input_identifier, message});
    }
    core->changed.notify_all();
    return true;
}

bool InMemoryMidiDevices::wait_until_idle (int timeoutMs) const
{
    std::unique_lock lock (core->mutex);
    // Gives false on timeout. Called from inside an input callback it waits the whole timeout,
    // since delivering stays true until that callback returns.
    return core->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                   [this] { return core->queue.empty() && !core->delivering; });
}

void InMemoryMidiDevices::set_output_receiver (const juce::String& output_identifier, Receiver receiver)
{
    std::lock_guard receiving (core->receiver_lock);
    std::lock_guard lock (core->mutex);
    if (auto* d = core->find (output_identifier))
        d->receiver = receiver ? std::make_shared<Receiver> (std::move (receiver)) : nullptr;
}

std::vector<juce::MidiMessage> InMemoryMidiDevices::get_sent (const juce::String& output_identifier) const
{
    std::lock_guard lock (core->mutex);
    auto* d = core->find (output_identifier);
    return d != nullptr ? d->sent : std::vector<juce::MidiMessage>();
}

std::vector<uint8_t> InMemoryMidiDevices::get_sent_bytes (const juce::String& output_identifier) const
{
    // A note-on of 3 bytes followed by a program change of 2 gives 5 bytes, with nothing between
    // the messages.
    std::vector<uint8_t> bytes;
    for (const auto& m : get_sent (output_identifier))
        bytes.insert (bytes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
    return bytes;
}

void InMemoryMidiDevices::clear_sent (const juce::String& output_identifier)
{
    std::lock_guard lock (core->mutex);
    if (auto* d = core->find (output_identifier))
        d->sent.clear();
}

bool InMemoryMidiDevices::wait_for_sent (const juce::String& output_identifier, size_t count, int timeoutMs) const
{
    std::unique_lock lock (core->mutex);
    // Counts messages recorded since the last clear_sent, not since this call. An unknown or
    // removed device does not satisfy the condition, so even a count of 0 then runs into the
    // timeout and gives false.
    return core->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                   [&]
                                   {
                                       auto* d = core->find (output_identifier);
                                       return d != nullptr && d->sent.size() >= count;
                                   });
}

juce::Array<juce::MidiDeviceInfo> InMemoryMidiDevices::get_available_inputs()
{
    std::lock_guard lock (core->mutex);
    juce::Array<juce::MidiDeviceInfo> list;
    for (const auto& d : core->devices)
        if (d.is_input)
            list.add (d.info);
    return list;
}

juce::Array<juce::MidiDeviceInfo> InMemoryMidiDevices::get_available_outputs()
{
    std::lock_guard lock (core->mutex);
    juce::Array<juce::MidiDeviceInfo> list;
    for (const auto& d : core->devices)
        if (!d.is_input)
            list.add (d.info);
    return list;
}

std::unique_ptr<qdk_midi::MidiInputConnection>
InMemoryMidiDevices::open_input (const juce::String& identifier, qdk_midi::MidiInputConnectionCallback& callback)
{
    std::lock_guard lock (core->mutex);
    auto* d = core->find (identifier);
    if (d == nullptr || !d->is_input || d->fail_to_open)
        return {};

    auto connection = std::make_unique<InMemoryInputConnection> (core, d->info, callback);
    // Registered in the same locked step as the count, but not yet started, so run() passes it
    // over until start() is called. The connection's destructor takes the raw pointer out again.
    core->inputs.push_back (connection.get());
    ++d->open_count;
    return connection;
}

std::unique_ptr<qdk_midi::MidiOutputConnection> InMemoryMidiDevices::open_output (const juce::String& identifier)
{
    std::lock_guard lock (core->mutex);
    auto* d = core->find (identifier);
    if (d == nullptr || d->is_input || d->fail_to_open)
        return {};

    ++d->open_count;
    return std::make_unique<InMemoryOutputConnection> (core, d->info);
}
} // namespace qdk_platform
