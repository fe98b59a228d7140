/*
 * Reads "velq.cfg" whole into one NUL-terminated buffer, then splits it into records, each made of
 * a group word, a name word and the rest of the line, with every field copied and cut to 63
 * characters. ScanCatalogue zeroes the catalogue before anything else, so a failed open leaves no
 * records and a null buffer. Records past SCAN_RECORDS are left unread. Once a scan has run,
 * FreeCatalogueScan releases the buffer.
 */
#include "catalogue_scan.h"

#include <cstring>

#include "files/memory.h"
#include "files/stream.h"

// Every byte up to 0x20 counts as blank, so control characters separate words just as space, tab,
// CR and LF do.
static int IsBlank(unsigned char c) { return c <= 0x20; }

// Copies bytes [from, to) into a field, cutting at 63 characters.
static int CopyField(char *field, const char *from, int count)
{
    // Returns 1 when the field was cut: a 70-byte word keeps its first 63 bytes and a NUL.
    int cut = count > SCAN_FIELD - 1;
    if (cut) count = SCAN_FIELD - 1;
    memcpy(field, from, count);
    field[count] = 0;
    return cut;
}

// Learns the length by seeking to the end and telling; a negative tell becomes 0. The NUL goes
// after the bytes actually read, which may be fewer than the length. Returns 0 when the file won't
// open or the buffer can't be had.
static int ReadAll(ScannedCatalogue *catalogue)
{
    Stream *stream = StreamOpen("velq.cfg", "rb");
    if (!stream) return 0;
    StreamSeek(stream, 0, 2);
    int length = StreamTell(stream);
    StreamSeek(stream, 0, 0);
    if (length < 0) length = 0;
    catalogue->bytes = (char *)MemAlloc(length + 1);
    if (!catalogue->bytes) {
        StreamClose(stream);
        return 0;
    }
    catalogue->length = StreamRead(catalogue->bytes, 1, length, stream);
    catalogue->bytes[catalogue->length] = 0;
    StreamClose(stream);
    return 1;
}

int ScanCatalogue(ScannedCatalogue *catalogue)
{
    memset(catalogue, 0, sizeof *catalogue);
    if (!ReadAll(catalogue)) return 0;
    const char *s = catalogue->bytes;
    int n = catalogue->length, pos = 0;
    // A group word at the end of the file gives a record with an empty name and text; the text
    // runs to CR or LF and keeps trailing spaces.
    while (catalogue->count < SCAN_RECORDS) {
        while (pos < n && IsBlank(s[pos])) pos++;
        if (pos >= n) break;
        ScannedRecord *r = &catalogue->records[catalogue->count++];
        r->position = pos;
        int start = pos;
        while (pos < n && !IsBlank(s[pos])) pos++;
        r->cut |= CopyField(r->group, s + start, pos - start);
        // The name is the next word, even on the next line.
        while (pos < n && IsBlank(s[pos])) pos++;
        start = pos;
        while (pos < n && !IsBlank(s[pos])) pos++;
        r->cut |= CopyField(r->name, s + start, pos - start);
        while (pos < n && (s[pos] == ' ' || s[pos] == '\t')) pos++;
        start = pos;
        while (pos < n && s[pos] != '\r' && s[pos] != '\n') pos++;
        r->cut |= CopyField(r->text, s + start, pos - start);
    }
    return 1;
}

// Clearing the pointer leaves no reference to freed memory; the records stay readable.
void FreeCatalogueScan(ScannedCatalogue *catalogue)
{
    MemFree(catalogue->bytes);
    catalogue->bytes = nullptr;
}
