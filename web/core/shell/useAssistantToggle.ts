import { useState } from "react";
import { buildSettings } from "../config/buildSettings";

export const SUPPORT_WIDGET_KEY = "quarvel-pos:support-widget:v1";

function storedHidden(): boolean {
  try {
    const raw = window.localStorage.getItem(SUPPORT_WIDGET_KEY);
    return raw ? (JSON.parse(raw) as { hidden?: unknown }).hidden === true : false;
  } catch {
    return false;
  }
}

// Whether the support assistant is hidden: read from the widget's own record
// when the shell starts, then kept as shell state.
export function useAssistantToggle(): { hidden: boolean; toggle(): void } | null {
  const [hidden, setHidden] = useState(storedHidden);
  if (!buildSettings.assistantEnabled) return null;
  return { hidden, toggle: () => setHidden((h) => !h) };
}
