#pragma once
// The customer station's shared state: what the poll, the pages, the saving of answers and the
// enabling rules all read and write. The station logic owns one; the form logic borrows it.

#include "store/record.h"
#include "store/table.h"

#include <QString>
#include <vector>

namespace tavix {

struct StationState {
    QString machine;                                 // this station's name (upper case)
    QString form_state = QStringLiteral("READY");    // derived each poll, upper case, trimmed
    QString form_previous = QStringLiteral("READY"); // state whose entry actions last ran
    QString active_page = QStringLiteral("page_start");
    QString move_focus; // "page.control" to focus at the end of the next tick
    QString cert_error;
    QString cert_object; // e.g. "page_b_2.txt_9_last"
    bool pcs_proof_warning = false;
    bool mkeystroke_shutdown = false;
    QString mdemo_pc; // FFL station name, lower case without blanks (training names)
    QString mcity_search;
    // Leaving the city of birth can pass the focus over the city list: the list stays shut
    // until the next poll tick, which clears this.
    bool city_list_held = false;

    qint64 event = 0;                                      // the station row's event
    QString station_status;                                // the station row's status
    store::Record control{store::table(u"tavix_control")}; // control record of `event`
    store::Record form{store::table(u"tavix_forms")};      // the working copy of the form record
    // The number the current form record carries as the poll positioned it (0 when none): the
    // images are named after the record, whatever the working copy was loaded with.
    qint64 form_number = 0;
    // The witness images this station took for the current event under the temporary (or
    // training) name, as {name, kind}: the FFL station's other customer stations use the same
    // names, so an event that ends without its number removes these and no others.
    std::vector<std::pair<QString, QString>> temp_images;
    std::vector<store::Record> guns; // a_tavix_guns, in gunline order
};

} // namespace tavix
