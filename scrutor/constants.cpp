#include "scrutor/constants.h"

namespace scrutor {

const std::array<QString, 15> mnics_status_code = {
    QStringLiteral("OVT Transaction Cancelled"),
    QStringLiteral("OVT Transaction Voided"),
    QStringLiteral("STOP"),
    QStringLiteral("EXEMPT Proceed"),
    QStringLiteral("NICS Proceed"),
    QStringLiteral("NICS Denied"),
    QStringLiteral("NICS Cancelled"),
    QStringLiteral("NICS Delayed"),
    QStringLiteral("NICS Delayed Proceed"),
    QStringLiteral("NICS Delayed Denied"),
    QStringLiteral("NICS Delayed Cancelled"),
    QStringLiteral("NICS Delayed Overturned"),
    QStringLiteral("NICS Delayed NRP Cancelled"),
    QStringLiteral("NICS Delayed NRP Proceed"),
    QStringLiteral("NICS Incomplete"),
};

const std::array<QString, 8> midpolc_vabch = {
    QStringLiteral("DL"), QStringLiteral("ID"), QStringLiteral("PS"), QStringLiteral("MI"),
    QStringLiteral("NR"), QStringLiteral("RS"), QStringLiteral("IM"), QStringLiteral("FF"),
};

const std::array<QString, 8> midticket = {
    QStringLiteral("Driver's License"), QStringLiteral("State ID Card"),
    QStringLiteral("Passport"),         QStringLiteral("Military ID"),
    QStringLiteral("N-R Border Card"),  QStringLiteral("Res Border Card"),
    QStringLiteral("Imm. & Nat. ID"),   QStringLiteral("FFL"),
};

const std::array<QString, 8> midtype = {
    QStringLiteral("STATE ISSUED DRIVER'S LICENSE"),
    QStringLiteral("STATE ISSUED ID CARD"),
    QStringLiteral("PASSPORT"),
    QStringLiteral("MILITARY ID"),
    QStringLiteral("NON-RESIDENT BORDER CROSSING CARD"),
    QStringLiteral("RESIDENT ALIEN BORDER CROSSING CARD"),
    QStringLiteral("U.S. IMMIGRATION & NATURALIZATION ID"),
    QStringLiteral("FEDERAL FIREARM LICENSE"),
};

const std::array<QString, 16> mgun_finishes = {
    QStringLiteral("Chrome Nickel"),
    QStringLiteral("Blue Steel"),
    QStringLiteral("Stainless Steel"),
    QStringLiteral("Matte Black"),
    QStringLiteral("Lavender"),
    QStringLiteral("Pink"),
    QStringLiteral("Titanium"),
    QStringLiteral("Camouflage"),
    QStringLiteral("Silver"),
    QStringLiteral("FDE"),
    QStringLiteral("Red"),
    QStringLiteral("Green"),
    QStringLiteral("Purple"),
    QStringLiteral("Teal"),
    QStringLiteral("Gold"),
    QStringLiteral("Other"),
};

QString nics_status_text(int code) {
    if (code < 1 || code > static_cast<int>(mnics_status_code.size())) {
        return {};
    }
    return mnics_status_code[static_cast<size_t>(code - 1)];
}

QString id_type_text(const std::array<QString, 8>& table, int code) {
    if (code < 1 || code > static_cast<int>(table.size())) {
        return {};
    }
    return table[static_cast<size_t>(code - 1)];
}

} // namespace scrutor
