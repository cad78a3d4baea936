#pragma once

#include "Pemblit/State/PromptImage.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// The images sent with an edit's prompt, numbered in sending order and grouped under headings
// made from each image's group text (mark number, shape, the text at the mark).
class PromptImages : public QWidget {
    Q_OBJECT
public:
    struct Group {
        std::optional<std::string> title;
        std::vector<size_t> indices;
        bool operator==(const Group&) const = default;
    };

    static std::vector<Group> groups(const std::vector<PromptImage>& images);
    static std::string heading(const std::string& group);

    explicit PromptImages(std::vector<PromptImage> images, QWidget* parent = nullptr);

signals:
    // A picture could not be opened; the text says why.
    void refused(const QString& message);
};

} // namespace Pemblit
