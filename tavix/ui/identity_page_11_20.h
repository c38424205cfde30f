#pragma once
// Page "11-20": place of birth (with the state list, the type-ahead city list and the country
// list), height, weight, sex, birth date, social security number, UPIN, ethnicity, race,
// citizenship and the alien or admission number.

#include "tavix/ui/question_pages.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;
class QStringListModel;

namespace tavix::ui {

class PageHost;
class LastKey;

class IdentityPage1120 : public QWidget {
public:
    IdentityPage1120(PageHost& host, const TextOf& text_of, QWidget* parent = nullptr);

    LastKey& last_key() { return *last_key_; }
    // The lists the page offers: full state names in name order, the countries, and the cities
    // of the chosen state of birth (rebuilt when the state is saved).
    void set_states(const QStringList& full_names);
    void set_countries(const QStringList& countries);
    void set_cities(const QStringList& cities);
    QStringList shown_cities() const;
    QListView* city_list() const { return city_list_; }
    const QStringList& all_cities() const { return cities_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter_city_list();
    void pick_city(int row);
    void city_left();

    PageHost& host_;
    LastKey* last_key_ = nullptr;
    QComboBox* state_ = nullptr;
    QComboBox* country_ = nullptr;
    QLineEdit* city_ = nullptr;
    QListView* city_list_ = nullptr;
    QStringListModel* city_model_ = nullptr;
    QStringList cities_;
};

} // namespace tavix::ui
