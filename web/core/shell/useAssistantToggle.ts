import { useCallback, useState } from "react";
import { readWidgetRecord } from "../assistant/placement";
import { buildSettings } from "../config/buildSettings";

export interface AssistantToggle {
  hidden: boolean;
  toggle(): void;
  setHidden(hidden: boolean): void;
}

// Whether the support assistant is hidden: read from the widget's own record
// when the shell starts, then kept as shell state shared by the sidebar's
// toggle and the widget.
export function useAssistantToggle(): AssistantToggle | null {
  const [hidden, setHidden] = useState(() => readWidgetRecord().hidden);
  const toggle = useCallback(() => setHidden((h) => !h), []);
  if (!buildSettings.assistantEnabled) return null;
  return { hidden, toggle, setHidden };
}
