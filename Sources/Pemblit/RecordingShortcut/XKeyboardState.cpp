#include "Pemblit/RecordingShortcut/XKeyboardState.h"

#include "Pemblit/RecordingShortcut/ChordTracker.h"
#include "Pemblit/RecordingShortcut/XModifierKeys.h"
#include "Pemblit/TalkShortcut/KeyboardLayout.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Pemblit {

namespace {

// Mac key codes of the modifier keys: never "other keys".
constexpr uint16_t modifierKeys[] = {55, 54, 56, 60, 57, 58, 61, 59, 62, 63};

bool isModifierKey(uint16_t code)
{
    return std::find(std::begin(modifierKeys), std::end(modifierKeys), code) != std::end(modifierKeys);
}

// The chord's flag of a modifier's keys.
int flagOf(const XModifierKeys& m) { return ChordTracker::flags(TalkShortcut::Modifiers(m.modifier)); }

// Wipes the copy of the keyboard a query made, whatever way the function leaves.
struct KeymapBuffer {
    char bits[32] = {};
    ~KeymapBuffer()
    {
        volatile char* p = bits;
        for (size_t i = 0; i < sizeof bits; ++i)
            p[i] = 0;
    }
    bool down(unsigned keycode) const { return keycode < 256 && (bits[keycode / 8] >> (keycode % 8)) & 1; }
};

} // namespace

struct XKeyboardState::Connection {
    Display* display = nullptr;
    // Per modifier flag, the X keycodes whose first symbol is that modifier.
    std::vector<std::pair<int, std::vector<unsigned>>> modifierKeycodes;
    // X keycode of each Mac key code (0 when the key has none).
    std::array<unsigned, 128> keycodes{};

    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }

    int inputOpcode = -1; // XInput 2's major opcode once its raw events are selected
    int xkbEventBase = -1; // XKB's first event code once its keymap notices are selected

    // Raw events go to the root window only, to every client that asks, without a grab; XInput
    // 2.1 and later deliver them during other clients' grabs too.
    void selectRawEvents()
    {
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
            return;
        int major = 2, minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2)
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease})
            XISetMask(bits, type);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) == Success)
            inputOpcode = opcode;
    }

    void selectLayoutEvents()
    {
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
            return;
        const unsigned long notices = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        if (XkbSelectEvents(display, XkbUseCoreKbd, notices, notices))
            xkbEventBase = event;
    }

    // Reads every event that has arrived: a new keymap is taken at once (and the layout's key
    // names are read afresh when next asked), key and button events only say that something
    // changed.
    bool drain(bool read = true)
    {
        bool changed = false, keymap = false;
        while (XEventsQueued(display, read ? QueuedAfterReading : QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == GenericEvent && event.xcookie.extension == inputOpcode)
                changed = true;
            else if (xkbEventBase >= 0 && event.type == xkbEventBase)
                keymap = true;
        }
        if (keymap) {
            readKeymap();
            KeyboardLayout::layoutChanged();
        }
        return changed;
    }

    // Without XKB the server announces no keymap change, so the keymap is read again about once
    // a second of polling.
    static constexpr int samplesPerKeymapRead = 30;
    int samplesSinceKeymapRead = 0;

    void followKeymapChanges()
    {
        drain();
        if (xkbEventBase < 0 && ++samplesSinceKeymapRead >= samplesPerKeymapRead) {
            samplesSinceKeymapRead = 0;
            readKeymap();
        }
    }

    void readKeymap()
    {
        modifierKeycodes.clear();
        int minKeycode = 0, maxKeycode = 0;
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        int perKeycode = 0;
        KeySym* syms = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
        for (const XModifierKeys& m : XModifierKeys::table()) {
            std::vector<unsigned> codes;
            if (syms && perKeycode > 0) {
                for (int code = minKeycode; code <= maxKeycode; ++code) {
                    KeySym first = syms[(code - minKeycode) * perKeycode];
                    if (std::find(m.keysyms.begin(), m.keysyms.end(), first) != m.keysyms.end())
                        codes.push_back(unsigned(code));
                }
            }
            modifierKeycodes.emplace_back(flagOf(m), std::move(codes));
        }
        if (syms)
            XFree(syms);
        for (uint16_t mac = 0; mac < 128; ++mac) {
            auto code = MacKeyCodes::xKeycode(mac);
            keycodes[mac] = code && *code >= unsigned(minKeycode) && *code <= unsigned(maxKeycode) ? *code : 0;
        }
    }

    int flags(const KeymapBuffer& keys) const
    {
        int f = 0;
        for (const auto& [flag, codes] : modifierKeycodes)
            for (unsigned code : codes)
                if (keys.down(code))
                    f |= flag;
        return f;
    }

    bool down(const KeymapBuffer& keys, uint16_t mac) const
    {
        // Modifier keys are found by their X symbol, the others by their place.
        for (const XModifierKeys& m : XModifierKeys::table()) {
            if (std::find(m.macKeys.begin(), m.macKeys.end(), mac) == m.macKeys.end())
                continue;
            for (const auto& [flag, codes] : modifierKeycodes)
                if (flag == flagOf(m))
                    for (unsigned code : codes)
                        if (keys.down(code))
                            return true;
            return false;
        }
        return mac < 128 && keycodes[mac] && keys.down(keycodes[mac]);
    }
};

std::unique_ptr<XKeyboardState> XKeyboardState::open(const std::string& displayName)
{
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!connection->display)
        return nullptr;
    connection->readKeymap();
    connection->selectRawEvents();
    connection->selectLayoutEvents();
    XFlush(connection->display);
    return std::unique_ptr<XKeyboardState>(new XKeyboardState(std::move(connection)));
}

XKeyboardState::XKeyboardState(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

XKeyboardState::~XKeyboardState() = default;

KeySample XKeyboardState::sample(std::optional<uint16_t> key)
{
    Connection& c = *m_connection;
    c.followKeymapChanges();
    KeySample sample;
    {
        // The whole keyboard is read; only the chord's answers leave this block.
        KeymapBuffer keys;
        XQueryKeymap(c.display, keys.bits);
        sample.flags = c.flags(keys);
        sample.keyDown = key && c.down(keys, *key);
        for (uint16_t mac = 0; mac < 128 && !sample.otherKeyDown; ++mac)
            if (!isModifierKey(mac) && mac != key)
                sample.otherKeyDown = c.keycodes[mac] && keys.down(c.keycodes[mac]);
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (XQueryPointer(c.display, DefaultRootWindow(c.display), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
        sample.leftButton = mask & Button1Mask;
        sample.rightButton = mask & Button3Mask;
    }
    return sample;
}

int XKeyboardState::eventSource() const
{
    return m_connection->inputOpcode >= 0 ? ConnectionNumber(m_connection->display) : -1;
}

bool XKeyboardState::takeEvents(bool read)
{
    return m_connection->drain(read);
}

bool XKeyboardState::isKeyDown(uint16_t macKeyCode)
{
    KeymapBuffer keys;
    XQueryKeymap(m_connection->display, keys.bits);
    return m_connection->down(keys, macKeyCode);
}

} // namespace Pemblit
