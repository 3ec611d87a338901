import path from "node:path";

export function desktopEnv(display, dataHome) {
  const env = { ...process.env, DISPLAY: display, XDG_DATA_HOME: dataHome, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" };
  delete env.WAYLAND_DISPLAY;
  return env;
}

export function storeFile(dataHome) {
  return path.join(dataHome, "com.quarvel.pos", "offline-core.sqlite3");
}
