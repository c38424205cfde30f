#!/usr/bin/env python3
"""Converts the published postal and country lists into the TSV files the store console loads.

Run once when the source data is refreshed; the results are committed under data/, so neither the
build nor the programs need this script or its sources.

  convert_lookup_data.py us GEONAMES_US_TXT OUT_TSV       GeoNames postal file (e.g. US.txt)
  convert_lookup_data.py canada GEONAMES_CA_TXT OUT_TSV   GeoNames CA_full.txt, for import-postal-codes
  convert_lookup_data.py countries ISO_3166_1_JSON OUT_TSV
"""
import json
import re
import sys

CITY_WIDTH = 30
STATE_WIDTH = 2
COUNTY_WIDTH = 25
COUNTRY_WIDTH = 60

# GeoNames files the military post offices without a state, naming them "APO AE", "FPO AP"...
# The place name's last word is not reliable (the whole Pacific range is filed as "APO AA"), so
# the state comes from the ZIP code's first three digits, as the postal service assigns them.
MILITARY = re.compile(r"^(APO|FPO|DPO) (AA|AE|AP)$")
MILITARY_STATES = [("090", "098", "AE"), ("340", "340", "AA"), ("962", "966", "AP")]


def military_state(zipcode):
    prefix = zipcode[:3]
    for first, last, state in MILITARY_STATES:
        if first <= prefix <= last:
            return state
    return ""


def clean(text, width):
    return " ".join(text.replace("\t", " ").split())[:width].strip()


def geonames_lines(src, country):
    """The fields of each line of a GeoNames postal file for one country: code, place name,
    state name, state code, county, ..."""
    with open(src, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 6 and parts[0] == country:
                yield parts


def convert_us(src, out):
    rows = set()
    for parts in geonames_lines(src, "US"):
        zipcode, city, state, county = parts[1], parts[2], parts[4], parts[5]
        military = MILITARY.match(city)
        if not state and military:
            city, state = military.group(1), military_state(zipcode)
        if re.fullmatch(r"\d{5}", zipcode) and len(state) == STATE_WIDTH:
            rows.add((zipcode, clean(city, CITY_WIDTH), state, clean(county, COUNTY_WIDTH)))
    write(out, ["zipcode", "city", "state", "county"], sorted(rows))
    return len(rows)


def convert_canada(src, out):
    rows = set()
    for parts in geonames_lines(src, "CA"):
        code = parts[1].replace(" ", "").upper()
        if re.fullmatch(r"[A-Z]\d[A-Z]\d[A-Z]\d", code) and len(parts[4]) == STATE_WIDTH:
            rows.add((code, clean(parts[2], CITY_WIDTH), parts[4]))
    write(out, ["zipcode", "city", "state"], sorted(rows))
    return len(rows)


def convert_countries(src, out):
    with open(src, encoding="utf-8") as f:
        entries = json.load(f)["3166-1"]
    names = sorted({clean(e.get("common_name", e["name"]), COUNTRY_WIDTH) for e in entries},
                   key=str.casefold)
    write(out, ["country"], [(n,) for n in names])
    return len(names)


def write(out, header, rows):
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(header) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def main(argv):
    kinds = {"us": convert_us, "canada": convert_canada, "countries": convert_countries}
    if len(argv) != 4 or argv[1] not in kinds:
        sys.stderr.write(__doc__)
        return 2
    count = kinds[argv[1]](argv[2], argv[3])
    print(f"{argv[3]}: {count} rows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
