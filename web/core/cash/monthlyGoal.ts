// The monthly goal is a hint kept on this device only; it never reaches the
// service or the cash figures.
export function goalKey(tenantId: string, branchId: string, month: string): string {
  return `quarvel:cash-summary-goal:${tenantId}:${branchId}:${month}`;
}

export function readGoal(tenantId: string, branchId: string, month: string): string {
  try {
    return window.localStorage.getItem(goalKey(tenantId, branchId, month)) ?? "";
  } catch {
    return "";
  }
}

export function writeGoal(tenantId: string, branchId: string, month: string, text: string): void {
  try {
    window.localStorage.setItem(goalKey(tenantId, branchId, month), text);
  } catch {
    // a full or blocked storage only loses the hint
  }
}

export const MAX_GOAL = 999_999_999_999;

export interface GoalProgress {
  percent: number;
  remainingCop: number;
  daysLeft: number;
  message: string;
}

function daysInMonth(month: string): number {
  const [y = 1970, m = 1] = month.split("-").map(Number);
  return new Date(Date.UTC(y, m, 0)).getUTCDate();
}

// `today` is the Bogotá business date.
export function goalProgress(goalCop: number, netCop: number, month: string, today: string, format: (n: number) => string): GoalProgress {
  const percent = Math.min(100, (netCop / goalCop) * 100);
  const remainingCop = Math.max(0, goalCop - netCop);
  const current = today.slice(0, 7);
  const total = daysInMonth(month);
  const daysLeft = month < current ? 0 : month > current ? total : Math.max(0, total - Number(today.slice(8, 10)));
  let message: string;
  if (remainingCop === 0) message = "¡Meta alcanzada! Vamos por más.";
  else if (daysLeft > 0) message = `${daysLeft} días restantes · ${format(Math.ceil(remainingCop / daysLeft))} al día para llegar.`;
  else message = "Mes finalizado. Usa este resultado para planear el siguiente.";
  return { percent, remainingCop, daysLeft, message };
}
