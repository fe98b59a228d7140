// Reads the catalogue "velq.cfg" record by record with the viewer's rules (two
// white-space separated words, then the rest of the line after spaces and tabs),
// keeping where each record starts so faults can name their line.
#pragma once

enum { SCAN_RECORDS = 256, SCAN_FIELD = 64 };

struct ScannedRecord {
    char group[SCAN_FIELD];
    char name[SCAN_FIELD];
    char text[SCAN_FIELD];
    int position;  // byte offset of the group word
    int cut;       // 1 when a field was longer than 63 characters
};

struct ScannedCatalogue {
    char *bytes;  // the whole file (MemAlloc), NUL-terminated
    int length;
    ScannedRecord records[SCAN_RECORDS];
    int count;  // records found (at most SCAN_RECORDS)
};

// 1 when "velq.cfg" could be opened; fills catalogue. FreeCatalogueScan releases it.
int ScanCatalogue(ScannedCatalogue *catalogue);
void FreeCatalogueScan(ScannedCatalogue *catalogue);
