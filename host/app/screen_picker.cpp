#include "app/screen_picker.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "text/ui_texts.h"

namespace veriv::app {

ScreenPicker::ScreenPicker(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)), share_(nullptr) {
    setWindowTitle(qt_text(text::kPickerTitle));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qt_text(text::kPickerPrompt), this));
    list_->setMinimumSize(360, 220);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    share_ = buttons->addButton(qt_text(text::kPickerShare), QDialogButtonBox::AcceptRole);
    buttons->addButton(qt_text(text::kPickerCancel), QDialogButtonBox::RejectRole);
    share_->setDefault(true);
    share_->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { share_->setEnabled(row >= 0); });
}

void ScreenPicker::set_entries(std::vector<CaptureSource> entries) {
    const auto before = chosen();
    entries_ = std::move(entries);
    list_->clear();
    for (const auto& entry : entries_) {
        list_->addItem(qt_text(entry.label));
    }
    // The same source stays chosen while it is listed; else the first entry is.
    int row = entries_.empty() ? -1 : 0;
    if (before) {
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const CaptureSource& entry) {
            return entry.kind == before->kind && entry.label == before->label;
        });
        if (found != entries_.end()) {
            row = static_cast<int>(found - entries_.begin());
        }
    }
    list_->setCurrentRow(row);
}

std::optional<CaptureSource> ScreenPicker::chosen() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(entries_.size())) {
        return std::nullopt;
    }
    return entries_[static_cast<std::size_t>(row)];
}

}  // namespace veriv::app
