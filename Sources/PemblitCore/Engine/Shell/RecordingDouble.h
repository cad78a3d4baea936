#pragma once

#include "PemblitCore/Engine/Shell/HelperTranscript.h"

#include <memory>

namespace pemblit {

// What the recording doubles of a child and of a socket share: the wrapped object, and the part
// the forwarders installed on it share with the double (its number in the transcript, the
// transcript and the double's own events), so nothing is kept in a cycle.
template <class Interface, class Events> class RecordingDouble : public Interface {
public:
    Events& events() override { return m_core->events; }

protected:
    struct Core {
        // The number's key in the double's lines ("p", "w").
        const char* key;
        int64_t number;
        std::shared_ptr<HelperTranscript> recorder;
        Events events;

        // A line of `kind`: the double's number, then `fields`.
        void record(const char* kind, const JSObject& fields = {}) const
        {
            recorder->record(kind, JSObject{{key, number}}.merging(fields));
        }
    };

    RecordingDouble(std::shared_ptr<Interface> base, const char* key, int64_t number,
                    std::shared_ptr<HelperTranscript> recorder)
        : m_base(std::move(base)), m_core(std::make_shared<Core>(Core{key, number, std::move(recorder), {}}))
    {}

    // The forwarder of the wrapped object's close, its last event (it stays alive while it delivers
    // it): writes the line, lets go of the forwarders and hands the close on. Letting go destroys
    // the calling forwarder, so everything here is a copy.
    template <class... Args>
    static void forwardClose(std::shared_ptr<Core> core, Events* wrapped, const char* kind, JSObject fields,
                             Args... args)
    {
        core->record(kind, fields);
        wrapped->clear();
        if (auto handler = core->events.close) handler(args...);
    }

    std::shared_ptr<Interface> m_base;
    std::shared_ptr<Core> m_core;
};

} // namespace pemblit
