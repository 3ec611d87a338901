// Where the launcher and the chat panel sit over the shell, and the widget's
// stored record (hidden, position).
export const WIDGET_KEY = "quarvel-pos:support-widget:v1";
export const WELCOME_KEY_PREFIX = "quarvel-pos:support-welcome:v1:";
export const VIEWPORT_MARGIN = 8;
export const PANEL_WIDTH = 392;
export const PANEL_MAX_HEIGHT = 630;
export const NARROW_PANEL_MAX_HEIGHT = 620;
export const NARROW_SCREEN = 620;
/** From this window width the open chat sits beside the page, which keeps about 590 px or more. */
export const SIDE_BY_SIDE_SCREEN = 1280;
export const PANEL_GAP = 16;
export const LAUNCHER_RIGHT_INSET = 16;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface WidgetRecord {
  hidden: boolean;
  position: Point | null;
}

export function readWidgetRecord(storage: Storage = window.localStorage): WidgetRecord {
  try {
    const raw = JSON.parse(storage.getItem(WIDGET_KEY) ?? "null") as Partial<WidgetRecord> | null;
    const p = raw?.position;
    const position = p && Number.isFinite(p.x) && Number.isFinite(p.y) ? { x: p.x, y: p.y } : null;
    return { hidden: raw?.hidden === true, position };
  } catch {
    return { hidden: false, position: null };
  }
}

export function writeWidgetRecord(record: WidgetRecord, storage: Storage = window.localStorage): void {
  try {
    storage.setItem(WIDGET_KEY, JSON.stringify(record));
  } catch {
    // A full or blocked storage only loses the remembered place.
  }
}

export function welcomeKey(tenantId: string): string {
  return WELCOME_KEY_PREFIX + encodeURIComponent(tenantId);
}

/** The launcher's top-left corner kept 8 px inside the viewport. */
export function clampLauncher(point: Point, launcher: Size, viewport: Size): Point {
  const maxX = Math.max(VIEWPORT_MARGIN, viewport.width - launcher.width - VIEWPORT_MARGIN);
  const maxY = Math.max(VIEWPORT_MARGIN, viewport.height - launcher.height - VIEWPORT_MARGIN);
  return {
    x: Math.min(maxX, Math.max(VIEWPORT_MARGIN, point.x)),
    y: Math.min(maxY, Math.max(VIEWPORT_MARGIN, point.y)),
  };
}

/** Right end of the shell's top row (the shell starting `top` px down the window), a corner the shell keeps free, where the launcher sits until it is moved. */
export function defaultLauncher(launcher: Size, viewport: Size, top = 0): Point {
  return clampLauncher({ x: viewport.width - launcher.width - LAUNCHER_RIGHT_INSET, y: top + VIEWPORT_MARGIN }, launcher, viewport);
}

export interface PanelBox {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
}

/** The panel above or below the launcher, wherever there is more room, aligned to its side. */
export function panelBox(launcher: Point & Size, viewport: Size): PanelBox {
  const narrow = viewport.width <= NARROW_SCREEN;
  const sideMargin = narrow ? 14 : 15;
  const width = narrow ? viewport.width - 2 * sideMargin : Math.min(PANEL_WIDTH, viewport.width - 2 * sideMargin);
  const cap = narrow ? NARROW_PANEL_MAX_HEIGHT : PANEL_MAX_HEIGHT;
  const above = launcher.y - PANEL_GAP - VIEWPORT_MARGIN;
  const below = viewport.height - (launcher.y + launcher.height) - PANEL_GAP - VIEWPORT_MARGIN;
  const placeAbove = above >= below;
  const maxHeight = Math.max(0, Math.min(cap, placeAbove ? above : below));
  const onRight = launcher.x + launcher.width / 2 > viewport.width / 2;
  const wanted = onRight ? launcher.x + launcher.width - width : launcher.x;
  const left = Math.min(viewport.width - sideMargin - width, Math.max(sideMargin, wanted));
  const top = placeAbove ? launcher.y - PANEL_GAP - maxHeight : launcher.y + launcher.height + PANEL_GAP;
  return { left, top, width, maxHeight };
}

/** Room, from each edge of the viewport, that the content beside the open panel keeps clear (0 on the other side). */
export interface Reserve {
  left: number;
  right: number;
}

export const NO_RESERVE: Reserve = { left: 0, right: 0 };

/** True where the open chat covers part of the page instead of moving it aside. */
export function chatOverlays(viewport: Size): boolean {
  return viewport.width < SIDE_BY_SIDE_SCREEN;
}

// On a smaller window the page beside the chat would be squeezed to a column
// (about 370 px at 1024): there the chat lies over the page and keeps no room.
export function panelReserve(box: PanelBox, viewport: Size): Reserve {
  if (chatOverlays(viewport)) return NO_RESERVE;
  const onRight = box.left + box.width / 2 > viewport.width / 2;
  return onRight ? { left: 0, right: viewport.width - box.left + PANEL_GAP } : { left: box.left + box.width + PANEL_GAP, right: 0 };
}

export const INPUT_MIN_HEIGHT = 23;
export const INPUT_MAX_HEIGHT = 132;

export function inputHeight(scrollHeight: number): number {
  return Math.min(INPUT_MAX_HEIGHT, Math.max(INPUT_MIN_HEIGHT, scrollHeight));
}
