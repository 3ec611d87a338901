export const BUSINESS_TIME_ZONE = "America/Bogota";

const dateTime = new Intl.DateTimeFormat("es-CO", {
  timeZone: BUSINESS_TIME_ZONE,
  dateStyle: "medium",
  timeStyle: "short",
});

const isoDateParts = new Intl.DateTimeFormat("en-CA", {
  timeZone: BUSINESS_TIME_ZONE,
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hourCycle: "h23",
});

export function formatBogotaDateTime(value: Date | string): string {
  return dateTime.format(typeof value === "string" ? new Date(value) : value);
}

function bogotaParts(at: Date): Record<string, string> {
  const parts: Record<string, string> = {};
  for (const part of isoDateParts.formatToParts(at)) parts[part.type] = part.value;
  return parts;
}

// Bogotá keeps UTC−05:00 all year (no daylight saving), so the offset is fixed.
// Writing local time with its offset keeps the first ten characters equal to
// the business date, which is what the cash register reads from them.
export function bogotaTimestamp(at: Date = new Date()): string {
  const p = bogotaParts(at);
  const millis = String(at.getUTCMilliseconds()).padStart(3, "0");
  return `${p.year}-${p.month}-${p.day}T${p.hour}:${p.minute}:${p.second}.${millis}-05:00`;
}

export function bogotaBusinessDate(at: Date = new Date()): string {
  return bogotaTimestamp(at).slice(0, 10);
}
