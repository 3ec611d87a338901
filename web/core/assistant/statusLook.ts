import type { ChatStatus } from "./useAssistantChat";

export interface StatusLook {
  label: string;
  detail: string;
  image: string;
}

// What the header shows while the assistant rests, thinks, consults or waits ready.
export function statusLook(status: ChatStatus, open: boolean): StatusLook {
  if (status === "consulting") return { label: "Consultando", detail: "Buscando información segura…", image: "/brands/quarvel-ai-consulting.jpg" };
  if (status === "thinking") return { label: "Pensando", detail: "Entendiendo tu pregunta…", image: "/brands/quarvel-ai-thinking.jpg" };
  if (open) return { label: "Trabajando", detail: "Listo para ayudarte.", image: "/brands/quarvel-ai-working.jpg" };
  return { label: "En descanso", detail: "Aquí cuando me necesites.", image: "/brands/quarvel-ai-idle.jpg" };
}
