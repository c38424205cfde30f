#pragma once
// Page "9-10": the business-entity attestation, question 9 (full name) and question 10
// (residence, city limits and the second residence of a member of the armed forces).

#include "tavix/ui/question_pages.h"

#include <QWidget>

namespace tavix::ui {

class PageHost;
class LastKey;

class IdentityPage910 : public QWidget {
public:
    IdentityPage910(PageHost& host, const TextOf& text_of, QWidget* parent = nullptr);
    LastKey& last_key() { return *last_key_; }

private:
    PageHost& host_;
    LastKey* last_key_ = nullptr;
};

} // namespace tavix::ui
