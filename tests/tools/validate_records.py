#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Checks every line of a station journal against the record's JSON Schema:
#   validate_records.py SCHEMA JOURNAL
# Prints each line that does not validate with the reasons; exit 1 when any does not.
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
bad = 0
count = 0
with open(sys.argv[2], encoding="utf-8") as journal:
    for number, line in enumerate(journal, 1):
        count += 1
        errors = [e.message for e in validator.iter_errors(json.loads(line))]
        if errors:
            bad += 1
            print(f"line {number}: " + "; ".join(errors))
print(f"{count} records, {bad} not valid")
sys.exit(1 if bad or count == 0 else 0)
