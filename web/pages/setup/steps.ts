// The nine steps: their keys and the texts of each step card.

export type StepKey = "users" | "business" | "operation" | "payments" | "cash" | "documents" | "dian" | "review" | "create";

export interface StepInfo {
  key: StepKey;
  eyebrow: string;
  title: string;
  label: string;
  description: string;
}

export const STEPS: StepInfo[] = [
  {
    key: "users",
    eyebrow: "Tu equipo",
    title: "Crea los accesos de tu tenant",
    label: "Usuarios",
    description: "Crea primero a Dirección y suma las personas que operarán el POS. Cada una tendrá su propio acceso.",
  },
  {
    key: "business",
    eyebrow: "Tu identidad",
    title: "Cuéntanos de tu negocio",
    label: "Negocio",
    description: "Sube tu RUT o completa los datos clave para dejar bien identificado tu negocio.",
  },
  {
    key: "operation",
    eyebrow: "Tu operación",
    title: "Así trabajas cada día",
    label: "Operación",
    description: "Solo necesitamos tu punto de partida. Podrás crecer desde Configuración.",
  },
  {
    key: "payments",
    eyebrow: "Tus ventas",
    title: "¿Cómo recibes el dinero?",
    label: "Cobros",
    description: "Activa solo lo que realmente usas. Menos opciones hacen más rápido el cobro.",
  },
  {
    key: "cash",
    eyebrow: "Tu control",
    title: "Dejemos lista la caja",
    label: "Caja",
    description: "Una regla clara hoy evita diferencias y dolores de cabeza mañana.",
  },
  {
    key: "documents",
    eyebrow: "Tu marca",
    title: "Haz tuyos los documentos",
    label: "Documentos",
    description: "Elige el formato predeterminado y el mensaje que acompañará cada venta.",
  },
  {
    key: "dian",
    eyebrow: "Facturación electrónica",
    title: "¿En qué punto estás con la DIAN?",
    label: "DIAN",
    description: "Elige la ruta correcta; no necesitas resolverlo todo en este momento.",
  },
  {
    key: "review",
    eyebrow: "Casi terminamos",
    title: "Revisa tu Quarvel POS",
    label: "Revisión",
    description: "Confirma que todo tenga sentido antes de activar tu cuenta.",
  },
  {
    key: "create",
    eyebrow: "Último paso",
    title: "Crea tu POS",
    label: "Crear",
    description: "Creamos tu tenant, tus usuarios y tu configuración en un solo paso.",
  },
];
