// The tenant setup wizard: nine steps from the team to the creation of the
// business, with the draft kept in this browser (never its passwords).
import { useState, type ReactNode } from "react";
import { posIconUrl } from "../../core/auth";
import { BusinessStep } from "./BusinessStep";
import { CreateStep, CreatedView, type CreationDone } from "./CreateStep";
import { CashStep, DianStep, DocumentsStep, OperationStep, PaymentsStep } from "./DailySteps";
import { ReviewStep } from "./ReviewStep";
import { UsersStep } from "./UsersStep";
import {
  STEP_COUNT,
  clearCompleted,
  firstInvalidStep,
  isCompleted,
  restoredDraft,
  restoredStep,
  stepValid,
  storeDraft,
  storeStep,
  type SetupDraft,
} from "./setupDraft";
import { STEPS } from "./steps";
import "./setup.css";

function scrollToTop() {
  try {
    window.scrollTo({ top: 0, behavior: "smooth" });
  } catch {
    // Not every environment scrolls.
  }
}

export default function TenantSetupPage() {
  const [draft, setDraft] = useState<SetupDraft>(restoredDraft);
  const [step, setStep] = useState<number>(restoredStep);
  const [completed, setCompleted] = useState<boolean>(isCompleted);
  const [done, setDone] = useState<CreationDone | null>(null);

  const update = (patch: Partial<SetupDraft>) => {
    setDraft((current) => {
      const next = { ...current, ...patch };
      storeDraft(next);
      return next;
    });
    clearCompleted();
    setCompleted(false);
  };

  const goTo = (index: number) => {
    const target = Math.min(Math.max(index, 0), STEP_COUNT - 1);
    setStep(target);
    storeStep(target);
    scrollToTop();
  };

  const reachable = Math.max(step, firstInvalidStep(draft));
  const info = STEPS[step]!;
  const valid = stepValid(step, draft);
  const percent = Math.round(((step + 1) / STEP_COUNT) * 100);

  let body: ReactNode;
  switch (info.key) {
    case "users":
      body = <UsersStep users={draft.users} onChange={(users) => update({ users })} />;
      break;
    case "business":
      body = <BusinessStep draft={draft} onChange={update} />;
      break;
    case "operation":
      body = <OperationStep draft={draft} onChange={update} />;
      break;
    case "payments":
      body = <PaymentsStep draft={draft} onChange={update} />;
      break;
    case "cash":
      body = <CashStep draft={draft} onChange={update} />;
      break;
    case "documents":
      body = <DocumentsStep draft={draft} onChange={update} />;
      break;
    case "dian":
      body = <DianStep draft={draft} onChange={update} />;
      break;
    case "review":
      body = <ReviewStep draft={draft} onEdit={goTo} />;
      break;
    case "create":
      body =
        done || completed ? (
          <CreatedView done={done ?? { businessName: draft.businessName.trim() || "Tu negocio", userCount: draft.users.length }} />
        ) : (
          <CreateStep
            draft={draft}
            onCreated={(created) => {
              setDone(created);
              setCompleted(true);
            }}
          />
        );
      break;
  }

  return (
    <div className="setup-page">
      <header className="setup-topbar">
        <a className="setup-brand" href="/">
          <img src={posIconUrl} alt="" width={32} height={32} />
          <span>
            <strong>Quarvel POS</strong>
            <small>Configura. Vende. Crece.</small>
          </span>
        </a>
        <span className="setup-env">Producción</span>
        <a className="setup-exit" href="/">
          Pausar setup · Ir al POS →
        </a>
      </header>
      <div className="setup-layout">
        <aside className="setup-sidebar">
          <p className="setup-sidebar__kicker">Tu POS, a tu manera</p>
          <h1>Empecemos bien para que vendas mejor.</h1>
          <p>Responde lo esencial. Nosotros organizamos el resto para que llegues a tu primera venta sin enredos.</p>
          <nav aria-label="Pasos de configuración">
            <ol className="setup-steps">
              {STEPS.map((s, index) => {
                const check = index < step && stepValid(index, draft);
                return (
                  <li key={s.key}>
                    <button
                      type="button"
                      className={`setup-steps__item${index === step ? " is-current" : ""}`}
                      aria-current={index === step ? "step" : undefined}
                      disabled={index > reachable}
                      onClick={() => goTo(index)}
                    >
                      <span className="setup-steps__number" aria-hidden="true">
                        {check ? "✓" : index + 1}
                      </span>
                      <span>
                        <small>Paso {index + 1}</small> {s.label}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ol>
          </nav>
          <div className="setup-saved">
            <strong>Tu avance está guardado</strong>
            <p>Puedes continuar luego en este navegador.</p>
          </div>
        </aside>
        <main className="setup-main">
          <div className="setup-progress" aria-hidden="true">
            <span>
              Paso {step + 1} de 9
            </span>
            <span>{percent}% listo</span>
            <span className="setup-progress__bar">
              <span style={{ width: `${percent}%` }} />
            </span>
          </div>
          <section className="setup-card" aria-labelledby="setup-step-title">
            <p className="setup-card__eyebrow">{info.eyebrow}</p>
            <h2 id="setup-step-title">{info.title}</h2>
            <p className="setup-card__description">{info.description}</p>
            {body}
          </section>
          {info.key !== "create" && (
            <footer className="setup-nav">
              <button type="button" className="setup-secondary" disabled={step === 0} onClick={() => goTo(step - 1)}>
                ← Atrás
              </button>
              <p className={valid ? "setup-nav__ok" : "setup-nav__hint"} role="status">
                {valid ? "Bien. Este paso ya está listo." : "Completa los campos marcados para continuar."}
              </p>
              <button type="button" className="setup-primary" disabled={!valid} onClick={() => goTo(step + 1)}>
                Guardar y continuar →
              </button>
            </footer>
          )}
        </main>
      </div>
    </div>
  );
}
