#pragma once

// One item of the input handed to a coding agent: a text or a local image path.

#include "PemblitCore/JS/JSValue.h"

namespace pemblit {

class InputItem {
public:
    enum class Kind { text, localImage };

    static InputItem text(JSString text) { return InputItem(Kind::text, std::move(text)); }
    static InputItem localImage(JSString path) { return InputItem(Kind::localImage, std::move(path)); }

    Kind kind() const { return m_kind; }
    // The text of a text item, the path of a local image.
    const JSString& payload() const { return m_payload; }

    // {"type": "text", "text"} or {"type": "localImage", "path"}.
    JSObject object() const
    {
        if (m_kind == Kind::text) return JSObject{{"type", "text"}, {"text", m_payload}};
        return JSObject{{"type", "localImage"}, {"path", m_payload}};
    }
    JSValue value() const { return JSValue(object()); }

    bool operator==(const InputItem&) const = default;

private:
    InputItem(Kind kind, JSString payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    JSString m_payload;
};

} // namespace pemblit
