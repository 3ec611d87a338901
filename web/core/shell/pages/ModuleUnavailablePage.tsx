import type { ShellPageProps } from "../pageProps";

// Stands in for the pages that later versions bring; it says so plainly
// instead of showing an empty panel.
export default function ModuleUnavailablePage({ taskLabel }: ShellPageProps) {
  return (
    <section className="module-unavailable" aria-labelledby={`module-unavailable-${taskLabel}`}>
      <p className="module-unavailable__kicker">{taskLabel}</p>
      <h2 id={`module-unavailable-${taskLabel}`} className="module-unavailable__title">
        Este módulo todavía no está disponible
      </h2>
      <p className="module-unavailable__text">
        {taskLabel} llegará en una próxima versión de Quarvel POS. Mientras tanto puedes seguir usando los demás módulos del menú.
      </p>
    </section>
  );
}
