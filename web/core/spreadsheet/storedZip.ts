// An uncompressed ZIP archive: spreadsheet parts are small text, so storing
// them keeps the writer tiny and every spreadsheet program still opens it.
import { crc32 } from "./crc32";

export interface ZipPart {
  name: string;
  data: Uint8Array;
}

const UTF8_NAMES = 0x0800;
const VERSION = 20;
const LOCAL_HEADER = 30;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;

export interface DosStamp {
  time: number;
  date: number;
}

export function dosStamp(at: Date): DosStamp {
  const date = (Math.max(1980, at.getFullYear()) - 1980) * 512 + (at.getMonth() + 1) * 32 + at.getDate();
  const time = at.getHours() * 2048 + at.getMinutes() * 32 + Math.floor(at.getSeconds() / 2);
  return { time, date };
}

export function buildStoredZip(parts: ZipPart[], at: Date): Uint8Array {
  const encoder = new TextEncoder();
  const stamp = dosStamp(at);
  const entries = parts.map((part) => ({
    name: encoder.encode(part.name),
    data: part.data,
    crc: crc32(part.data),
    offset: 0,
  }));

  const localSize = entries.reduce((sum, e) => sum + LOCAL_HEADER + e.name.length + e.data.length, 0);
  const centralSize = entries.reduce((sum, e) => sum + CENTRAL_HEADER + e.name.length, 0);
  const bytes = new Uint8Array(localSize + centralSize + END_RECORD);
  const view = new DataView(bytes.buffer);
  let at16 = 0;
  const u16 = (value: number) => {
    view.setUint16(at16, value, true);
    at16 += 2;
  };
  const u32 = (value: number) => {
    view.setUint32(at16, value >>> 0, true);
    at16 += 4;
  };
  const raw = (data: Uint8Array) => {
    bytes.set(data, at16);
    at16 += data.length;
  };

  for (const entry of entries) {
    entry.offset = at16;
    u32(0x04034b50);
    u16(VERSION);
    u16(UTF8_NAMES);
    u16(0);
    u16(stamp.time);
    u16(stamp.date);
    u32(entry.crc);
    u32(entry.data.length);
    u32(entry.data.length);
    u16(entry.name.length);
    u16(0);
    raw(entry.name);
    raw(entry.data);
  }

  const centralOffset = at16;
  for (const entry of entries) {
    u32(0x02014b50);
    u16(VERSION);
    u16(VERSION);
    u16(UTF8_NAMES);
    u16(0);
    u16(stamp.time);
    u16(stamp.date);
    u32(entry.crc);
    u32(entry.data.length);
    u32(entry.data.length);
    u16(entry.name.length);
    u16(0); // extra
    u16(0); // comment
    u16(0); // disk number
    u16(0); // internal attributes
    u32(0); // external attributes
    u32(entry.offset);
    raw(entry.name);
  }

  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(entries.length);
  u16(entries.length);
  u32(centralSize);
  u32(centralOffset);
  u16(0);
  return bytes;
}
